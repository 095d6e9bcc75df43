// The live per-file log of one task: the records it has stored, then the file events of its
// run as they arrive, gathered and shown once per frame; only the newest 2,000 are kept.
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

export function createLiveLog(): LiveLog {
  const records = shallowRef<FileEvent[]>([])
  let pending: FileEvent[] = []
  let frame = 0
  let loading = ''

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
      try {
        const log = await call<FileEvent[] | null>('GetTaskFileLog', taskId)
        // A later load (another task's drawer) wins over this one.
        if (loading === taskId) records.value = (log ?? []).slice(-LIVE_LOG_LIMIT)
      } catch {
        // Without the stored records the log starts empty.
      }
    },
    add(record) {
      pending.push(record)
      if (pending.length > LIVE_LOG_LIMIT) pending.splice(0, pending.length - LIVE_LOG_LIMIT)
      frame ||= requestAnimationFrame(flush)
    },
    clear() {
      dropPending()
      records.value = []
    },
  }
}
