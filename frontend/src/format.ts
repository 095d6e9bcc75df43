// How the page writes sizes, progress and moments. Moments arrive as RFC 3339 text with up to
// nine fractional digits; the page shows them in local time.
import { texts } from './texts'
import { repeatScheduleText } from './repeat'
import type { RepeatRule, Task } from './types'

const units = ['B', 'KB', 'MB', 'GB', 'TB']

/** "-" for nothing; whole bytes; one decimal (half up) from KB on; TB is the last unit. */
export function formatBytes(n: number | null | undefined): string {
  if (!n) return '-'
  let value = n
  let unit = 0
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024
    unit++
  }
  if (unit === 0) return `${value} B`
  const tenths = Math.floor(value * 10 + 0.5)
  return `${Math.floor(tenths / 10)}.${tenths % 10} ${units[unit]}`
}

/** A speed in bytes per second: "12.3 MB/s"; "0 B/s" for a stalled run. */
export const formatSpeed = (bytesPerSecond: number) =>
  bytesPerSecond >= 1 ? `${formatBytes(Math.round(bytesPerSecond))}/s` : '0 B/s'

/** A span in whole seconds: "12 秒", "4 分 12 秒", "2 小时 5 分". */
export function durationText(seconds: number): string {
  const s = Math.max(0, Math.round(seconds))
  if (s < 60) return `${s} 秒`
  if (s < 3600) return `${Math.floor(s / 60)} 分 ${s % 60} 秒`
  return `${Math.floor(s / 3600)} 小时 ${Math.floor((s % 3600) / 60)} 分`
}

/** Percentage by bytes, else by files, else 100 for a finished task; never above 100. */
export function progressPercent(task: Pick<Task, 'stats' | 'status'>): number {
  const s = task.stats
  const bytesTotal = s?.bytesTotal ?? 0
  const filesTotal = s?.filesTotal ?? 0
  if (bytesTotal > 0) return Math.min(100, Math.floor(((s?.bytesDone ?? 0) * 100) / bytesTotal))
  if (filesTotal > 0) return Math.min(100, Math.floor(((s?.filesDone ?? 0) * 100) / filesTotal))
  return task.status === 'done' ? 100 : 0
}

const rfc3339 = /^(\d{4,}-\d{2}-\d{2})[Tt ](\d{2}:\d{2}:\d{2})(?:\.(\d+))?([Zz]|[+-]\d{2}:\d{2})$/

export interface Moment {
  date: Date
  /** Nanoseconds below the millisecond that Date cannot hold; they only break ties. */
  subMillis: number
}

/** Reads RFC 3339 text; null when it is absent or not a moment. */
export function parseMoment(text: string | null | undefined): Moment | null {
  if (!text) return null
  const m = rfc3339.exec(text)
  if (!m) return null
  const fraction = (m[3] ?? '').padEnd(9, '0').slice(0, 9)
  const zone = m[4].toUpperCase()
  const date = new Date(`${m[1]}T${m[2]}.${fraction.slice(0, 3)}${zone}`)
  if (Number.isNaN(date.getTime())) return null
  return { date, subMillis: Number(fraction.slice(3)) }
}

/** Orders two moments; absent or unreadable ones come first. */
export function compareMoments(a: string | null | undefined, b: string | null | undefined): number {
  const ma = parseMoment(a)
  const mb = parseMoment(b)
  if (!ma || !mb) return (ma ? 1 : 0) - (mb ? 1 : 0)
  return ma.date.getTime() - mb.date.getTime() || ma.subMillis - mb.subMillis
}

const pad2 = (n: number) => String(n).padStart(2, '0')

/** "YYYY-MM-DD HH:mm:ss" in local time; empty for an absent moment. */
export function localDateTimeText(text: string | null | undefined): string {
  const m = parseMoment(text)
  if (!m) return ''
  const d = m.date
  return (
    `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ` +
    `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`
  )
}

/**
 * "手动" without a schedule; a one-time moment in the user's locale; a repeating one as its rule
 * and its next moment ("每天 02:00，下次 12月17日 02:00").
 */
export function scheduleText(text: string | null | undefined, repeat?: RepeatRule | null): string {
  if (repeat) return repeatScheduleText(repeat, parseMoment(text)?.date ?? null)
  if (!text) return '手动'
  return localeDateTime(text)
}

/** Date and time in the user's locale; the raw text when it is not a moment. */
export function localeDateTime(text: string | null | undefined): string {
  const m = parseMoment(text)
  return m ? m.date.toLocaleString() : (text ?? '')
}

/** Time of day in the user's locale; the raw text when it is not a moment. */
export function localeTime(text: string | null | undefined): string {
  const m = parseMoment(text)
  return m ? m.date.toLocaleTimeString() : (text ?? '')
}

/** The picker's local "YYYY-MM-DD HH:mm:ss" as the same instant in UTC, "...T...sssZ". */
export function localToUtcText(local: string): string {
  const m = /^(\d+)-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$/.exec(local)
  if (!m) return local
  const [y, mo, d, h, mi, s] = m.slice(1).map(Number)
  return new Date(y, mo - 1, d, h, mi, s).toISOString()
}

type TagType = 'info' | 'primary' | 'warning' | 'danger' | 'success'

export const statusTags: Record<string, { text: string; type: TagType }> = {
  pending: { text: '待执行', type: 'info' },
  running: { text: '执行中', type: 'primary' },
  paused: { text: '已暂停', type: 'warning' },
  interrupted: { text: '已中断', type: 'danger' },
  done: { text: '已完成', type: 'success' },
  failed: { text: '失败', type: 'danger' },
}

export const actionTags: Record<string, { text: string; type: 'info' | 'danger' | 'success' }> = {
  copied: { text: '已复制', type: 'success' },
  skipped: { text: '跳过', type: 'info' },
  failed: { text: '失败', type: 'danger' },
}

const modeLabels: Record<string, string> = {
  overwrite: '覆盖',
  oneway: '单向比较',
  twoway: '双向比较',
}

export const modeLabel = (mode: string) => modeLabels[mode] ?? mode
export const typeLabel = (type: string) => (type === 'folder' ? '文件夹' : '文件')
export const failedCount = (task: Pick<Task, 'failedKeys'>) => Object.keys(task.failedKeys ?? {}).length
/** A run that ended "done" although some of its files failed. */
export const finishedWithFailures = (task: Pick<Task, 'status' | 'failedKeys'>) =>
  task.status === 'done' && failedCount(task) > 0

/**
 * A run that ended "done" after finding files in the source of which the filter let none
 * through. A file list counts the items it left out among its files; a folder run lists only
 * those that passed.
 */
export function noneMatchedFilter(task: Pick<Task, 'status' | 'type' | 'stats' | 'filteredOut'>): boolean {
  const out = task.filteredOut ?? 0
  if (task.status !== 'done' || out === 0) return false
  const total = task.stats?.filesTotal ?? 0
  return task.type === 'files' ? total === out : total === 0
}

type TagTask = Pick<Task, 'status' | 'failedKeys' | 'type' | 'stats' | 'filteredOut'>

/** The status tag; a "done" run with failed files keeps its status and says what is missing. */
export function statusTag(task: TagTask): { text: string; type?: TagType } {
  if (finishedWithFailures(task)) return { text: texts.doneWithFailures(failedCount(task)), type: 'warning' }
  if (noneMatchedFilter(task)) return { text: texts.noneMatchedFilter, type: 'warning' }
  return statusTags[task.status] ?? { text: task.status, type: undefined }
}
