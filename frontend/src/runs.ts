// How the page writes a task's ended runs: the outcome's tag, how long a run took, its
// average speed, and the sentence of the notice at its end.
import { formatBytes, parseMoment } from './format'
import type { RunRecord } from './types'

export const outcomeTags: Record<string, { text: string; type: 'info' | 'warning' | 'danger' | 'success' }> = {
  done: { text: '已完成', type: 'success' },
  failed: { text: '失败', type: 'danger' },
  paused: { text: '已暂停', type: 'warning' },
  cancelled: { text: '已取消', type: 'info' },
  interrupted: { text: '已中断', type: 'danger' },
}

export const outcomeTag = (outcome: string) => outcomeTags[outcome] ?? { text: outcome, type: undefined }

/** Whole seconds from the run's start to its end; 0 when either is unreadable. */
export function runSeconds(run: Pick<RunRecord, 'start' | 'end'>): number {
  const a = parseMoment(run.start)
  const b = parseMoment(run.end)
  if (!a || !b) return 0
  return Math.max(0, Math.floor((b.date.getTime() - a.date.getTime()) / 1000))
}

/** "12 秒", "4 分 12 秒", "1 小时 0 分 5 秒". */
export function durationText(seconds: number): string {
  const h = Math.floor(seconds / 3600)
  const m = Math.floor(seconds / 60) % 60
  const s = seconds % 60
  let text = ''
  if (h > 0) text += `${h} 小时 `
  if (h > 0 || m > 0) text += `${m} 分 `
  return `${text}${s} 秒`
}

/** The bytes copied per second over the whole run; "-" for a run without time or bytes. */
export function speedText(run: Pick<RunRecord, 'start' | 'end' | 'bytes'>): string {
  const a = parseMoment(run.start)
  const b = parseMoment(run.end)
  const ms = a && b ? b.date.getTime() - a.date.getTime() : 0
  if (ms <= 0 || !run.bytes) return '-'
  return `${formatBytes(Math.round((run.bytes * 1000) / ms))}/s`
}

/** "1,204": thousands set apart by commas. */
export const groupedNumber = (n: number) => Math.max(0, Math.floor(n)).toLocaleString('en-US')

/** As the backend's notice says it: "任务「name」完成：1,204 个文件，3 个失败，2.1 GB，用时 4 分 12 秒". */
export function runEndText(run: RunRecord): string {
  if (run.outcome === 'failed') return `任务「${run.name}」失败`
  const parts = [`${groupedNumber(run.copied)} 个文件`]
  if (run.skipped > 0) parts.push(`${groupedNumber(run.skipped)} 个跳过`)
  if (run.failed > 0) parts.push(`${groupedNumber(run.failed)} 个失败`)
  parts.push(run.bytes > 0 ? formatBytes(run.bytes) : '0 B')
  parts.push(`用时 ${durationText(runSeconds(run))}`)
  return `任务「${run.name}」完成：${parts.join('，')}`
}
