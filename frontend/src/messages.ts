// Transient messages at the top of the page.
import { ElMessage } from 'element-plus'
import 'element-plus/es/components/message/style/css'
import { errorText } from './errors'

export const notify = {
  success: (text: string) => void ElMessage.success(text),
  warning: (text: string) => void ElMessage.warning(text),
  info: (text: string) => void ElMessage.info(text),
  error: (text: string) => void ElMessage.error(text),
  /** A warning that stays until the user closes it: something they must not miss. */
  lasting: (text: string) => void ElMessage({ type: 'warning', message: text, duration: 0, showClose: true }),
  /** An error message: an optional prefix, then the failure's own text. */
  failure: (e: unknown, prefix = '') => void ElMessage.error(prefix + errorText(e)),
}
