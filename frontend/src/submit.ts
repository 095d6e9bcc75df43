// What both task forms do once their local checks pass: create the task, then schedule it,
// set its shutdown wish and start it, each call waiting for the one before. The first failure
// is shown and ends the submission; what was done before it stays done.
import { call, CallRefused, type Refusal } from './bridge'
import { confirmBox, confirmShutdownReminder } from './boxes'
import { errorText } from './errors'
import { localDateTimeText, localToUtcText } from './format'
import { notify } from './messages'
import { texts } from './texts'
import type { Task, TaskRow } from './types'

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
      const othersUnfinished = await call('SetShutdownAfter', task.id, true)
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

/** What an edit form changes beside the definition: the start moment and the shutdown wish. */
export interface EditPlan {
  /** Local "YYYY-MM-DD HH:mm:ss", or empty for no schedule. */
  scheduleAt: string
  shutdownAfter: boolean
}

/** The start moment and the shutdown wish as a task form holds them (no moment: null or ''). */
export function editPlanOf(form: { scheduleAt: string | null; shutdownAfter: boolean }): EditPlan {
  return { scheduleAt: form.scheduleAt ?? '', shutdownAfter: form.shutdownAfter }
}

/** Whether a task has recorded anything an edit of its places would throw away. */
export function hasProgress(task: TaskRow): boolean {
  const s = task.stats
  return (
    task.status !== 'pending' ||
    (task.doneCount ?? 0) > 0 ||
    (s?.filesDone ?? 0) > 0 ||
    (task.skippedKeys?.length ?? 0) > 0 ||
    Object.keys(task.failedKeys ?? {}).length > 0
  )
}

/** Asks before an edit that resets the task's progress; true to go on. */
export function confirmProgressReset(): Promise<boolean> {
  return confirmBox({
    title: texts.resetTitle,
    message: texts.resetMessage,
    confirm: texts.resetConfirm,
    cancel: texts.resetCancel,
    icon: 'warning',
  })
}

/**
 * The edit forms' submission: the definition first (refusals as in `submitTask`), then the
 * schedule and the shutdown wish, each only when it changed, so that an untouched schedule
 * keeps the moment exactly as stored. True when every step succeeded.
 */
export async function saveTask(
  update: () => Promise<TaskRow>,
  task: TaskRow,
  plan: EditPlan,
  refused: (text: string, refusal: Refusal) => void = () => {},
): Promise<boolean> {
  try {
    await update()
  } catch (e) {
    notify.failure(e)
    if (e instanceof CallRefused) refused(errorText(e), e.refusal)
    return false
  }
  try {
    // A repeating task's moment is its rule's, set in the schedule dialog.
    if (!task.repeat && plan.scheduleAt !== localDateTimeText(task.scheduleAt)) {
      await call('ScheduleTask', task.id, plan.scheduleAt ? localToUtcText(plan.scheduleAt) : '')
    }
    if (plan.shutdownAfter !== task.shutdownAfter) {
      const othersUnfinished = await call('SetShutdownAfter', task.id, plan.shutdownAfter)
      if (plan.shutdownAfter && othersUnfinished && !(await confirmShutdownReminder())) {
        await call('SetShutdownAfter', task.id, false)
      }
    }
  } catch (e) {
    notify.failure(e)
    return false
  }
  notify.success(texts.saved)
  return true
}
