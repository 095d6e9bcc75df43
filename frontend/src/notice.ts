// The notice of a task's end while the page is out of the user's sight, in browser mode: a
// browser notification, when the user has allowed them. The desktop window's notices come
// from the desktop shell itself, which knows whether its window is hidden.
import { call, shellMode } from './bridge'
import { failedCount } from './format'
import { runEndText } from './runs'
import { texts } from './texts'
import type { RunRecord, StatusPayload, TaskRow } from './types'

const supported = () => typeof Notification !== 'undefined'

/** Asked when the user switches the setting on (a click, which browsers require). */
export function askNoticePermission() {
  if (supported() && Notification.permission === 'default') void Notification.requestPermission()
}

/** The notice's text: the task, how it ended and, from its record, what the run did. */
export function noticeText(p: StatusPayload, task: TaskRow | undefined, run?: RunRecord): string {
  if (run && run.outcome === p.status) return runEndText(run)
  const name = task?.name ?? p.taskId
  if (p.status === 'failed') return texts.noticeFailed(name)
  const failures = task ? failedCount(task) : 0
  return failures > 0 ? texts.noticeDoneWithFailures(name, failures) : texts.noticeDone(name)
}

export async function noticeTaskEnd(p: StatusPayload, task: TaskRow | undefined) {
  if (!supported() || Notification.permission !== 'granted') return
  if (document.visibilityState === 'visible' && document.hasFocus()) return
  if ((await shellMode()) !== 'browser') return
  let run: RunRecord | undefined
  try {
    run = (await call('ListRunHistory', p.taskId, 1))?.[0]
  } catch {
    // Told without the counts.
  }
  new Notification(texts.noticeTitle, { body: noticeText(p, task, run), tag: `velmorin-${p.taskId}` })
}
