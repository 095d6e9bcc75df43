// The live per-file log of one task: the records it has stored, then the file events of its
// run as they arrive, gathered and shown once per frame; only the newest 2,000 are kept.
// Events that come while the stored records are asked for may be among them, or newer: they
// are kept aside and added after them, those the stored records already hold left out.
// Whoever shows the records reads them alone, so a busy run redraws the log and nothing else.
import { shallowRef, type ShallowRef } from 'vue'
import { call } from './bridge'
import type { FileEvent } from './types'

export const LIVE_LOG_LIMIT = 2000

export interface LiveLog {
  readonly records: ShallowRef<FileEvent[]>
  /** Starts over with the records stored for the task; without them the log starts empty. */
  load(taskId: string): Promise<void>
  add(record: FileEvent): void
  clear(): void
}

// A record's moment has nanoseconds: with its file and outcome it names one record.
const recordKey = (r: FileEvent) => `${r.relPath}\u0000${r.action}\u0000${r.at}\u0000${r.error}`

export function createLiveLog(): LiveLog {
  const records = shallowRef<FileEvent[]>([])
  let pending: FileEvent[] = []
  let frame = 0
  let loading = ''
  // The events that came while the stored records were on their way.
  let early: FileEvent[] | null = null

  function dropPending() {
    pending = []
    if (frame) cancelAnimationFrame(frame)
    frame = 0
  }

  function flush() {
    frame = 0
    const merged = records.value.concat(pending)
    pending = []
    records.value = merged.length > LIVE_LOG_LIMIT ? merged.slice(merged.length - LIVE_LOG_LIMIT) : merged
  }

  return {
    records,
    async load(taskId) {
      loading = taskId
      dropPending()
      records.value = []
      const mine: FileEvent[] = []
      early = mine
      let stored: FileEvent[] = []
      try {
        stored = (await call('GetTaskFileLog', taskId)) ?? []
      } catch {
        // Without the stored records the log starts with the events alone.
      }
      // A later load (another task's drawer) wins over this one.
      if (loading !== taskId || early !== mine) return
      early = null
      const held = new Set(stored.map(recordKey))
      const merged = stored.concat(mine.filter((r) => !held.has(recordKey(r))))
      records.value = merged.length > LIVE_LOG_LIMIT ? merged.slice(merged.length - LIVE_LOG_LIMIT) : merged
    },
    add(record) {
      if (early) {
        early.push(record)
        return
      }
      pending.push(record)
      if (pending.length > LIVE_LOG_LIMIT) pending.splice(0, pending.length - LIVE_LOG_LIMIT)
      frame ||= requestAnimationFrame(flush)
    },
    clear() {
      dropPending()
      if (early) early.length = 0
      records.value = []
    },
  }
}
