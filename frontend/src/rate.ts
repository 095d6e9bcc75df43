// A running task's speed and time left, from the progress records the page already receives:
// bytes per second over the last few seconds (one emission's own speed jumps with every small
// or large file), and the bytes still to copy at that speed.

/** How far back the speed looks. */
export const RATE_WINDOW_MS = 5000
/** Below this span the speed is not told yet: the first records of a run say little. */
export const RATE_MIN_SPAN_MS = 1000

interface Sample {
  at: number
  bytes: number
}

export class RateMeter {
  private samples: Sample[] = []

  /** One progress record of the run, `at` in milliseconds of a monotonic clock. */
  add(at: number, bytesDone: number): void {
    const last = this.samples.at(-1)
    // Fewer bytes than before: another run of the task began (a restart counts from 0).
    if (last && (bytesDone < last.bytes || at < last.at)) this.samples = []
    this.samples.push({ at, bytes: bytesDone })
    // Keep one sample at or before the window's start, so the window is always covered whole.
    let drop = 0
    while (drop + 1 < this.samples.length && at - this.samples[drop + 1].at >= RATE_WINDOW_MS) drop++
    if (drop > 0) this.samples.splice(0, drop)
  }

  clear(): void {
    this.samples = []
  }

  /** Bytes per second over the window; null while the records span too little time. */
  bytesPerSecond(): number | null {
    const first = this.samples[0]
    const last = this.samples.at(-1)
    if (!first || !last) return null
    const span = last.at - first.at
    if (span < RATE_MIN_SPAN_MS) return null
    return ((last.bytes - first.bytes) * 1000) / span
  }

  /** Seconds until bytesTotal at the current speed; null when it cannot be told. */
  secondsLeft(bytesTotal: number): number | null {
    const speed = this.bytesPerSecond()
    const last = this.samples.at(-1)
    if (!speed || speed <= 0 || !last) return null
    return Math.max(0, bytesTotal - last.bytes) / speed
  }
}
