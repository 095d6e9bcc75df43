// Repeating schedules in the schedule dialog: weekly on chosen days at a time, daily, every N
// hours, back to once; the "定时" column shows the rule and its next moment, and a rule the
// backend refuses is told with its reason.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { smallTask, storedTask } from '../lib/tasks.mjs'
import { showWaitingRow, taskRow, until, waitMessage, closeMessages } from '../lib/ui.mjs'

after(closeBrowser)

const pad2 = (n) => String(n).padStart(2, '0')
/** "12月17日 02:00" in local time, as the column writes the next moment. */
function shortLocal(text) {
  const d = new Date(text)
  return `${d.getMonth() + 1}月${d.getDate()}日 ${pad2(d.getHours())}:${pad2(d.getMinutes())}`
}

test('a repeating schedule is set in the dialog and shown with its next moment', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await smallTask(app, sandbox.work, '重复的')
  const row = await showWaitingRow(page, '重复的')
  const dialog = page.locator('.schedule-dialog')
  const kind = (label) => dialog.locator('.schedule-kind').getByText(label, { exact: true }).click()
  const save = () => dialog.getByRole('button', { name: '保存', exact: true }).click()
  const column = async () => (await taskRow(page, '重复的').locator('.schedule').textContent()).trim()
  const open = async () => {
    await row.getByRole('button', { name: '定时', exact: true }).click()
    await dialog.getByText('设置定时执行', { exact: true }).waitFor()
  }

  // Weekly on Monday and Wednesday at 07:30.
  await open()
  await kind('每周')
  // No day chosen: refused with its reason, and the dialog stays open.
  await save()
  assert.equal(await waitMessage(page, '每周重复须至少选择一天'), 'error')
  await closeMessages(page)
  await dialog.getByText('周三', { exact: true }).click()
  await dialog.getByText('周一', { exact: true }).click()
  const time = dialog.getByPlaceholder('选择时间')
  await time.click()
  await time.fill('07:30')
  await time.press('Enter')
  await s.shot('dialog-schedule-weekly')
  await save()
  assert.equal(await waitMessage(page, '定时已设置'), 'success')
  await dialog.waitFor({ state: 'hidden' })
  let stored = await storedTask(app, task.id)
  assert.deepEqual(stored.repeat, { every: 'week', at: '07:30', weekdays: [1, 3] })
  const next = new Date(stored.scheduleAt)
  assert.ok([1, 3].includes(next.getDay()), stored.scheduleAt)
  assert.equal(`${pad2(next.getHours())}:${pad2(next.getMinutes())}`, '07:30')
  assert.ok(next > Date.now() && next - Date.now() <= 7 * 86400e3, stored.scheduleAt)
  const weekly = `每周一、三 07:30，下次 ${shortLocal(stored.scheduleAt)}`
  await until(async () => (await column()) === weekly, { what: weekly })
  assert.equal(await taskRow(page, '重复的').locator('.schedule').getAttribute('title'), weekly)
  await s.shot('list-repeating')

  // The dialog opens on the rule it has; daily keeps the time.
  await open()
  assert.equal(await dialog.locator('.schedule-kind .is-active').textContent(), '每周')
  assert.equal(await time.inputValue(), '07:30')
  await kind('每天')
  await save()
  assert.equal(await waitMessage(page, '定时已设置'), 'success')
  stored = await storedTask(app, task.id)
  assert.deepEqual(stored.repeat, { every: 'day', at: '07:30' })
  const daily = `每天 07:30，下次 ${shortLocal(stored.scheduleAt)}`
  await until(async () => (await column()) === daily, { what: daily })

  // Every 6 hours.
  await open()
  await kind('每隔几小时')
  const hours = dialog.locator('.repeat-hours input')
  await hours.fill('6')
  await hours.press('Tab')
  await save()
  assert.equal(await waitMessage(page, '定时已设置'), 'success')
  stored = await storedTask(app, task.id)
  assert.deepEqual(stored.repeat, { every: 'hours', hours: 6 })
  const hourly = `每 6 小时，下次 ${shortLocal(stored.scheduleAt)}`
  await until(async () => (await column()) === hourly, { what: hourly })
  assert.ok(new Date(stored.scheduleAt) - Date.now() > 5.9 * 3600e3, stored.scheduleAt)

  // Once, left empty: no schedule at all.
  await open()
  await kind('一次')
  assert.equal(await dialog.getByPlaceholder('选择执行时间').inputValue(), '')
  await save()
  assert.equal(await waitMessage(page, '定时已取消'), 'success')
  stored = await storedTask(app, task.id)
  assert.equal(stored.repeat, undefined)
  assert.equal(stored.scheduleAt, null)
  await until(async () => (await column()) === '手动', { what: '手动 in the row' })
})
