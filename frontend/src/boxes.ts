// Confirm boxes and transient messages shared by several parts of the page. A box counts as
// declined whenever it closes other than through its confirm button.
import { h, type VNode } from 'vue'
import { ElMessageBox } from 'element-plus'
import 'element-plus/es/components/message-box/style/css'
import { texts } from './texts'

type Icon = 'warning' | 'info'

export interface ConfirmOptions {
  title: string
  message: string | VNode
  confirm?: string
  cancel?: string
  icon: Icon
}

/** Resolves true on confirmation, false on any other way out. */
export async function confirmBox(o: ConfirmOptions): Promise<boolean> {
  try {
    await ElMessageBox.confirm(o.message, o.title, {
      type: o.icon,
      ...(o.confirm ? { confirmButtonText: o.confirm } : {}),
      ...(o.cancel ? { cancelButtonText: o.cancel } : {}),
    })
    return true
  } catch {
    return false
  }
}

/** Lines of text with a line break between each two. */
export function lines(...texts: string[]): VNode {
  return h('p', { style: 'margin: 0' }, texts.flatMap((t, i) => (i === 0 ? [t] : [h('br'), t])))
}

/** Two lines of text with a line break between them. */
export function twoLines(first: string, second: string): VNode {
  return lines(first, second)
}

/** The warning shown when shutting down after a task may cut other unfinished tasks short. */
export function confirmShutdownReminder(): Promise<boolean> {
  return confirmBox({
    title: texts.reminderTitle,
    message: texts.reminderMessage,
    confirm: texts.reminderKeep,
    cancel: texts.reminderDrop,
    icon: 'warning',
  })
}
