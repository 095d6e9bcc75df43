// How the page writes a repeating schedule: its rule in words and its next moment, as the
// list's "定时" column and the drawer show them.
import type { RepeatRule } from './types'

const weekdayNames = ['', '一', '二', '三', '四', '五', '六', '日']

/** What a rule the program cannot fire (read from a damaged task file) is shown as. */
export const invalidRuleText = '重复规则无效'

/** "每天 02:00", "每周一、三 02:00", "每 6 小时"; `invalidRuleText` for a rule that cannot fire. */
export function repeatRuleText(rule: RepeatRule): string {
  const days = rule.weekdays ?? []
  if (rule.every === 'day' && rule.at) return `每天 ${rule.at}`
  if (rule.every === 'week' && rule.at && days.length > 0 && days.every((d) => weekdayNames[d])) {
    return `每周${days.map((d) => weekdayNames[d]).join('、')} ${rule.at}`
  }
  if (rule.every === 'hours' && rule.hours) return `每 ${rule.hours} 小时`
  return invalidRuleText
}

const pad2 = (n: number) => String(n).padStart(2, '0')

/** "12月17日 02:00": month, day and time of day in local time. */
export function monthDayTime(d: Date): string {
  return `${d.getMonth() + 1}月${d.getDate()}日 ${pad2(d.getHours())}:${pad2(d.getMinutes())}`
}

/** The rule and its next moment ("每天 02:00，下次 12月17日 02:00"); the rule alone without one. */
export function repeatScheduleText(rule: RepeatRule, next: Date | null): string {
  const text = repeatRuleText(rule)
  return next ? `${text}，下次 ${monthDayTime(next)}` : text
}
