// What both task forms do once their local checks pass: create the task, then schedule it,
// set its shutdown wish and start it, each call waiting for the one before. The first failure
// is shown and ends the submission; what was done before it stays done.
import { call, CallRefused, type Refusal } from './bridge'
import { confirmShutdownReminder } from './boxes'
import { errorText } from './errors'
import { localToUtcText } from './format'
import { notify } from './messages'
import { texts } from './texts'
import type { Task } from './types'

export interface SubmitPlan {
  /** Local "YYYY-MM-DD HH:mm:ss", or empty for no schedule. */
  scheduleAt: string
  shutdownAfter: boolean
  startNow: boolean
}

/**
 * True when every step succeeded; the form then resets itself and announces the task. A
 * creation refused for one of its inputs is also handed to `refused` (its text and what it
 * concerns), so the form can mark the field.
 */
export async function submitTask(
  create: () => Promise<Task>,
  plan: SubmitPlan,
  refused: (text: string, refusal: Refusal) => void = () => {},
): Promise<boolean> {
  let task: Task
  try {
    task = await create()
  } catch (e) {
    notify.failure(e)
    if (e instanceof CallRefused) refused(errorText(e), e.refusal)
    return false
  }
  try {
    if (plan.scheduleAt) {
      await call('ScheduleTask', task.id, localToUtcText(plan.scheduleAt))
    }
    if (plan.shutdownAfter) {
      const othersUnfinished = await call<boolean>('SetShutdownAfter', task.id, true)
      if (othersUnfinished && !(await confirmShutdownReminder())) {
        await call('SetShutdownAfter', task.id, false)
      }
    }
    if (plan.startNow) await call('RunTaskNow', task.id)
  } catch (e) {
    notify.failure(e)
    return false
  }
  notify.success(plan.startNow ? texts.started : texts.queued)
  return true
}
