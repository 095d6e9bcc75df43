// The task list: groups, the commands each status offers, run controls on a large task, the
// detail drawer with its live log, the schedule dialog, deletion and the shutdown box; a run
// finished with failed files and their retry, and the bar drawn at its number with the counts.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { largeTask, runUntilStored, smallTask, storedTask, waitStored } from '../lib/tasks.mjs'
import { countFiles, readTree, writeTree } from '../lib/tree.mjs'
import {
  boxMessage,
  clickBoxButton,
  rowButtons,
  rowPercent,
  rowStatus,
  showTab,
  showWaitingRow,
  taskRow,
  until,
  waitBox,
  waitMessage,
  waitRowStatus,
} from '../lib/ui.mjs'

after(closeBrowser)

const tasksPane = (page) => page.locator('#pane-tasks')
const shownNames = async (page) =>
  (await tasksPane(page).locator('.tasks tr.task-row td:nth-child(2)').allTextContents()).map((x) => x.trim())

async function clickGroup(page, label) {
  await tasksPane(page).locator('.toolbar').getByText(label, { exact: true }).click()
}

test('status groups show their tasks and each status offers its commands', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const work = sandbox.work

  await smallTask(app, work, '待执行的')
  const done = await smallTask(app, work, '完成的')
  // A target folder where the source has a file makes that one file fail; the run still ends done.
  mkdirSync(join(work, '完成的-dst', 'a.txt', 'inner'), { recursive: true })
  writeFileSync(join(work, '完成的-dst', 'a.txt', 'inner', 'keep'), 'k')
  await runUntilStored(app, done.id, 'done')
  const failed = await smallTask(app, work, '失败的')
  rmSync(join(work, '失败的-src'), { recursive: true })
  await runUntilStored(app, failed.id, 'failed')
  const paused = await largeTask(app, work, '暂停的', 5000)
  await app.call('RunTaskNow', paused.id)
  await app.call('PauseTask', paused.id)
  await waitStored(app, paused.id, 'paused')
  const interrupted = await largeTask(app, work, '中断的', 5000)
  await app.call('RunTaskNow', interrupted.id)
  await app.call('CancelTask', interrupted.id)
  await waitStored(app, interrupted.id, 'interrupted')

  await showTab(page, '计划任务')
  await tasksPane(page).getByRole('button', { name: '刷新', exact: true }).click()
  await waitRowStatus(page, '中断的', '已中断')
  await s.shot('tab-tasks-statuses')

  // Newest first.
  assert.deepEqual(await shownNames(page), ['中断的', '暂停的', '失败的', '完成的', '待执行的'])
  assert.equal(
    (await tasksPane(page).locator('.tasks tr.task-row td:nth-child(1)').allTextContents()).map((x) => x.trim()).join(','),
    '1,2,3,4,5',
  )

  const expected = {
    待执行的: ['待执行', '0%', ['详情', '立即执行', '重新执行', '定时', '删除']],
    // One byte of six failed to copy: the run ended done, with its failure in sight.
    完成的: ['已完成（1 个失败）', '83%', ['详情', '立即执行', '重试失败文件', '重新执行', '定时', '删除']],
    失败的: ['失败', '0%', ['详情', '立即执行', '重新执行', '定时', '删除']],
    暂停的: ['已暂停', null, ['详情', '继续执行', '重新执行', '定时', '删除']],
    中断的: ['已中断', null, ['详情', '继续执行', '重新执行', '定时', '删除']],
  }
  for (const [name, [status, percent, buttons]] of Object.entries(expected)) {
    const row = taskRow(page, name)
    assert.equal(await rowStatus(row), status, name)
    if (percent) assert.equal(await rowPercent(row), percent, name)
    assert.deepEqual(await rowButtons(row), buttons, name)
    assert.equal((await row.locator('td').nth(2).textContent()).trim(), '文件夹')
    assert.equal((await row.locator('.schedule').textContent()).trim(), '手动')
  }
  // The progress bar's colour follows the status.
  assert.match(await taskRow(page, '完成的').locator('.el-progress').getAttribute('class'), /is-warning/)
  assert.match(await taskRow(page, '失败的').locator('.el-progress').getAttribute('class'), /is-exception/)

  // The failed file's count, with its error on hover.
  const failures = taskRow(page, '完成的').locator('td').nth(7)
  assert.equal((await failures.textContent()).trim(), '1')
  await failures.locator('.failed').hover()
  const tip = page.locator('.el-popper .failed-tip').last()
  await tip.waitFor()
  assert.match(await tip.textContent(), /^remove dst: /)
  assert.equal((await taskRow(page, '待执行的').locator('td').nth(7).textContent()).trim(), '-')

  // Names for assistive technology: the row's checkbox says its task, the groups say what
  // they choose, and the failure reason is reached by the keyboard as well as by hovering.
  assert.equal(await page.getByRole('checkbox', { name: '完成后关机：完成的', exact: true }).count(), 1)
  // The commands of a row are a group named after its task.
  const commands = page.getByRole('group', { name: '完成的 的操作', exact: true })
  assert.equal(await commands.getByRole('button', { name: '详情', exact: true }).count(), 1)
  assert.equal(await tasksPane(page).getByRole('radiogroup', { name: '任务状态', exact: true }).count(), 1)
  assert.equal(await page.locator('#pane-folder').getByRole('radiogroup', { name: '复制模式', exact: true, includeHidden: true }).count(), 1)
  assert.equal(await page.locator('#pane-folder').getByRole('radiogroup', { name: '扩展名过滤', exact: true, includeHidden: true }).count(), 1)
  await page.mouse.move(0, 0)
  await tip.waitFor({ state: 'hidden' })
  const reason = failures.getByRole('button', { name: /^完成的 的失败原因：remove dst: / })
  await reason.focus()
  await tip.waitFor()
  await page.mouse.move(0, 0)
  await reason.blur()

  await clickGroup(page, '执行中')
  await until(async () => (await shownNames(page)).length === 0, { what: 'no running task' })
  assert.ok(await tasksPane(page).getByText('暂无任务', { exact: true }).isVisible())
  await clickGroup(page, '未完成')
  await until(async () => (await shownNames(page)).join() === '中断的,暂停的,待执行的', { what: 'the unfinished tasks' })
  await clickGroup(page, '已完成')
  await until(async () => (await shownNames(page)).join() === '失败的,完成的', { what: 'the finished tasks' })
  await clickGroup(page, '全部')
  await until(async () => (await shownNames(page)).length === 5, { what: 'all tasks' })

  // The failed task's drawer shows its error.
  await taskRow(page, '失败的').getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('任务详情：失败的', { exact: true }).waitFor()
  const lastError = await drawer.locator('.last-error').textContent()
  assert.ok(lastError.startsWith('扫描源目录: '), lastError)
  assert.equal(lastError, (await storedTask(app, failed.id)).lastError)
  await drawer.getByText('无实时数据（任务未在执行中）', { exact: true }).waitFor()
})

test('a large task is paused, continued, cancelled and restarted from its row', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await largeTask(app, sandbox.work, '大任务')
  const dst = join(sandbox.work, '大任务-dst')
  let row = await showWaitingRow(page, '大任务')

  await row.getByRole('button', { name: '立即执行', exact: true }).click()
  row = await waitRowStatus(page, '大任务', '执行中')
  assert.deepEqual(await rowButtons(row), ['详情', '暂停', '取消', '定时', '删除'])
  await row.getByRole('button', { name: '暂停', exact: true }).click()
  row = await waitRowStatus(page, '大任务', '已暂停')
  const pausedAt = await storedTask(app, task.id)
  assert.ok(pausedAt.stats.filesDone < task.count, `paused after ${pausedAt.stats.filesDone} files`)
  assert.notEqual(await rowPercent(row), '100%')

  await row.getByRole('button', { name: '继续执行', exact: true }).click()
  row = await waitRowStatus(page, '大任务', '执行中')
  await row.getByRole('button', { name: '取消', exact: true }).click()
  row = await waitRowStatus(page, '大任务', '已中断')
  const cancelledAt = await storedTask(app, task.id)
  assert.ok(cancelledAt.stats.filesDone >= pausedAt.stats.filesDone, 'the continued run kept the earlier files')
  assert.ok(cancelledAt.stats.filesDone < task.count, `cancelled after ${cancelledAt.stats.filesDone} files`)
  assert.deepEqual(await rowButtons(row), ['详情', '继续执行', '重新执行', '定时', '删除'])

  await row.getByRole('button', { name: '重新执行', exact: true }).click()
  await waitRowStatus(page, '大任务', '执行中')
  row = await waitRowStatus(page, '大任务', '已完成', 180000)
  assert.equal(await rowPercent(row), '100%')
  assert.equal(countFiles(dst), task.count)
  const finished = await storedTask(app, task.id)
  assert.equal(finished.stats.filesDone, task.count)
})

test('the drawer\'s live log fills while the task runs and empties when it is done', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await largeTask(app, sandbox.work, '看日志')
  await showWaitingRow(page, '看日志')
  await taskRow(page, '看日志').getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('任务详情：看日志', { exact: true }).waitFor()
  await drawer.getByText('无实时数据（任务未在执行中）', { exact: true }).waitFor()

  await app.call('RunTaskNow', task.id)
  const liveLog = drawer.locator('.live-log')
  const records = async () => Number((await liveLog.getAttribute('data-records', { timeout: 100 }).catch(() => null)) ?? 0)
  const oldest = async () => (await liveLog.locator('.log-row').first().locator('.c').nth(1).textContent()).trim()
  await until(records, { what: 'live records' })
  // The view follows the newest record while the user leaves it there.
  await until(async () => (await records()) > 100, { what: 'a hundred records', every: 20 })
  const atEnd = await liveLog.locator('.body').evaluate((el) => ({
    end: el.scrollTop + el.clientHeight >= el.scrollHeight - 40,
    last: Number(el.querySelector('.log-row:last-child .c')?.textContent ?? 0),
    count: Number(el.closest('.live-log').dataset.records),
  }))
  assert.ok(atEnd.end, 'the log is scrolled to its newest record')
  assert.ok(atEnd.last >= atEnd.count - 40, `newest drawn ${atEnd.last} of ${atEnd.count}`)
  // Scrolled away, it stays where the user put it while more records come.
  await liveLog.locator('.body').evaluate((el) => (el.scrollTop = 0))
  const firstSeen = await oldest()
  // The log keeps the newest 2,000 records: later ones push the oldest out.
  await until(async () => (await records()) === 2000 && (await oldest()) !== firstSeen, { what: 'the oldest records to be pushed out' })
  assert.ok((await records()) <= 2000)
  assert.equal(await liveLog.locator('.body').evaluate((el) => el.scrollTop), 0)
  const cells = (await liveLog.locator('.log-row').first().locator('.c').allTextContents()).map((x) => x.trim())
  assert.equal(cells[0], '1')
  assert.match(cells[1], /^d\d{3}\/f\d{6}\.txt$/)
  assert.equal(cells[2], '已复制')
  assert.equal(cells[3], '64 B')
  assert.equal(cells[5], '')
  await drawer.getByText('执行中', { exact: true }).first().waitFor()
  await s.shot('drawer-running')

  await waitStored(app, task.id, 'done', 180000)
  await drawer.getByText('无实时数据（任务未在执行中）', { exact: true }).waitFor()
  assert.equal(await drawer.locator('.live-log').count(), 0)
  const progress = await drawer.locator('.el-descriptions__cell').filter({ hasText: /^100%（/ }).first().textContent()
  assert.equal(progress.trim(), `100%（${task.count}/${task.count} 个文件，${(task.count * 64 / 1024 / 1024).toFixed(1)} MB / ${(task.count * 64 / 1024 / 1024).toFixed(1)} MB）`)
  await s.shot('drawer-done')
})

test('the live log cuts long paths in the middle and says in Chinese why a file failed', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const deep = '一个名字很长很长的文件夹用来看路径在中间截断/第二层也不短的子文件夹'
  const files = {}
  for (let i = 0; i < 6000; i++) files[`${deep}/文件${String(i).padStart(5, '0')}.txt`] = 'x'
  const src = writeTree(join(sandbox.work, '长路径-src'), files)
  const dst = join(sandbox.work, '长路径-dst')
  // A non-empty folder where every tenth file should go: those files fail, wherever the
  // live log's newest 2,000 records begin when the run is paused.
  for (let i = 2; i < 6000; i += 10) writeTree(join(dst, deep, `文件${String(i).padStart(5, '0')}.txt`), { keep: 'k' })
  const task = await app.call('AddFolderTask', '长路径', src, dst, { mode: 'overwrite', excludeExt: '', includeExt: '' })
  await showWaitingRow(page, '长路径')
  await taskRow(page, '长路径').getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('任务详情：长路径', { exact: true }).waitFor()
  await page.waitForTimeout(500)
  await app.call('RunTaskNow', task.id)
  const liveLog = drawer.locator('.live-log')
  await liveLog.locator('.log-row').first().waitFor({ timeout: 30000 })
  await app.api('PauseTask', task.id)
  await waitStored(app, task.id, 'paused')
  await liveLog.locator('.body').evaluate((el) => (el.scrollTop = 0))
  const failed = liveLog.locator('.log-row').filter({ has: page.getByText('失败', { exact: true }) }).first()
  await failed.waitFor()
  // Read at one moment from one row: records that were on their way when the run paused
  // may still arrive and move the rows between two separate reads.
  const row = await failed.evaluate((el) => {
    const file = el.querySelectorAll('.c')[1]
    const reason = el.querySelector('.reason')
    return {
      path: file.getAttribute('title'),
      shown: file.textContent.trim(),
      reason: reason.textContent.trim(),
      reasonTitle: reason.getAttribute('title'),
      reasonTabindex: reason.getAttribute('tabindex'),
    }
  })
  const { path, shown } = row
  assert.match(path, new RegExp(`^${deep}/文件\\d{4}2\\.txt$`))
  assert.ok(shown.includes('…') && shown.endsWith(path.slice(path.lastIndexOf('/'))), `${shown} / ${path}`)
  assert.equal(row.reason, '目标位置有同名的文件夹且不为空')
  assert.match(row.reasonTitle, /^remove dst: /)
  assert.equal(row.reasonTabindex, '0')
  await s.shot('drawer-failure-reason')
})

test('a file-list task\'s drawer lists its entries', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const inDir = writeTree(join(sandbox.work, 'in'), { 'a.txt': 'aaaa', 'b.txt': 'bb' })
  const task = await app.call('AddFilesTask', '', [
    { sourcePath: join(inDir, 'a.txt'), targetDir: join(sandbox.work, 'o1'), newName: '' },
    { sourcePath: join(inDir, 'b.txt'), targetDir: join(sandbox.work, 'o2'), newName: 'c.txt' },
  ], { mode: 'oneway', excludeExt: '', includeExt: 'txt' })
  await runUntilStored(app, task.id, 'done')
  await showTab(page, '计划任务')
  const row = await waitRowStatus(page, '文件复制 2 项', '已完成')
  assert.equal((await row.locator('td').nth(2).textContent()).trim(), '文件')
  await row.getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('文件列表（2 项）', { exact: true }).waitFor()
  const items = drawer.locator('.items .el-table__body-wrapper tr.el-table__row')
  assert.deepEqual((await items.nth(0).locator('td').allTextContents()).map((x) => x.trim()), ['1', join(inDir, 'a.txt'), join(sandbox.work, 'o1'), '原名', '✓'])
  assert.deepEqual((await items.nth(1).locator('td').allTextContents()).map((x) => x.trim()), ['2', join(inDir, 'b.txt'), join(sandbox.work, 'o2'), 'c.txt', '✓'])
  const options = drawer.locator('.el-descriptions__label').filter({ hasText: /^复制选项$/ }).locator('xpath=following-sibling::*[1]')
  assert.equal((await options.textContent()).trim(), '单向比较 ，仅复制扩展名：txt')
  // Folder-only rows are absent for a file list.
  assert.equal(await drawer.locator('.el-descriptions__label').filter({ hasText: /^源目录$/ }).count(), 0)
  await s.shot('drawer-files')
})

test('the schedule dialog sets and clears the start moment', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await smallTask(app, sandbox.work, '定时的')
  let row = await showWaitingRow(page, '定时的')
  await row.getByRole('button', { name: '定时', exact: true }).click()
  const dialog = page.locator('.schedule-dialog')
  await dialog.getByText('设置定时执行', { exact: true }).waitFor()
  const picker = dialog.getByPlaceholder('选择执行时间')
  assert.equal(await picker.inputValue(), '')
  await picker.click()
  await picker.fill('2099-05-06 07:08:09')
  await picker.press('Enter')
  await s.shot('dialog-schedule')
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  assert.equal(await waitMessage(page, '定时已设置'), 'success')
  await dialog.waitFor({ state: 'hidden' })
  const stored = await storedTask(app, task.id)
  assert.equal(Date.parse(stored.scheduleAt), new Date(2099, 4, 6, 7, 8, 9).getTime())
  row = taskRow(page, '定时的')
  await until(async () => (await row.locator('.schedule').textContent()).includes('2099'), { what: 'the moment in the row' })

  // Closing without saving changes nothing.
  await row.getByRole('button', { name: '定时', exact: true }).click()
  await dialog.waitFor()
  assert.equal(await picker.inputValue(), '2099-05-06 07:08:09')
  await dialog.getByRole('button', { name: '关闭', exact: true }).click()
  await dialog.waitFor({ state: 'hidden' })
  assert.equal(Date.parse((await storedTask(app, task.id)).scheduleAt), new Date(2099, 4, 6, 7, 8, 9).getTime())

  await row.getByRole('button', { name: '定时', exact: true }).click()
  await dialog.waitFor()
  await picker.hover()
  await dialog.locator('.el-input__suffix .el-icon, .el-input__clear, .clear-icon').first().click()
  await until(async () => (await picker.inputValue()) === '', { what: 'the picker to clear' })
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  assert.equal(await waitMessage(page, '定时已取消'), 'success')
  assert.equal((await storedTask(app, task.id)).scheduleAt, null)
  await until(async () => (await row.locator('.schedule').textContent()).trim() === '手动', { what: '手动 in the row' })
})

test('deleting asks first, with the kit\'s own buttons in Chinese', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await smallTask(app, sandbox.work, '要删的')
  const row = await showWaitingRow(page, '要删的')

  await row.getByRole('button', { name: '删除', exact: true }).click()
  let box = await waitBox(page, '删除确认')
  assert.equal(await boxMessage(box), '确定删除任务「要删的」吗？')
  assert.equal(await box.getByRole('button', { name: '确定', exact: true }).count(), 1)
  await s.shot('dialog-delete')
  await clickBoxButton(box, '取消')
  await row.getByRole('button', { name: '删除', exact: true }).click()
  box = await waitBox(page, '删除确认')
  await page.keyboard.press('Escape')
  await box.waitFor({ state: 'hidden' })
  assert.ok(await storedTask(app, task.id), 'a declined delete sends nothing')

  await row.getByRole('button', { name: '删除', exact: true }).click()
  box = await waitBox(page, '删除确认')
  await clickBoxButton(box, '确定')
  await until(async () => (await taskRow(page, '要删的').count()) === 0, { what: 'the row to go' })
  assert.equal(await storedTask(app, task.id), undefined)
  await tasksPane(page).getByText('暂无任务', { exact: true }).waitFor()
})

test('the shutdown box of a row stores the wish and warns when others are unfinished', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const only = await smallTask(app, sandbox.work, '唯一的')
  let row = await showWaitingRow(page, '唯一的')
  await row.locator('.shutdown').click()
  await until(async () => (await storedTask(app, only.id)).shutdownAfter === true, { what: 'the wish to be stored' })
  assert.equal(await page.locator('.el-message-box').count(), 0)

  const other = await smallTask(app, sandbox.work, '另一个')
  await tasksPane(page).getByRole('button', { name: '刷新', exact: true }).click()
  row = await waitRowStatus(page, '另一个', '待执行')
  await row.locator('.shutdown').click()
  let box = await waitBox(page, '关机提醒')
  await clickBoxButton(box, '不开启')
  await until(async () => (await storedTask(app, other.id)).shutdownAfter === false, { what: 'the wish to be dropped' })
  await until(async () => !(await row.locator('.shutdown .el-checkbox__input').getAttribute('class')).includes('is-checked'), { what: 'the box to be cleared' })

  await row.locator('.shutdown').click()
  box = await waitBox(page, '关机提醒')
  await clickBoxButton(box, '仍要开启')
  await until(async () => (await storedTask(app, other.id)).shutdownAfter === true, { what: 'the wish to stay' })

  // A failing command shows the backend's text.
  await app.call('DeleteTask', only.id)
  await taskRow(page, '唯一的').getByRole('button', { name: '立即执行', exact: true }).click()
  assert.equal(await waitMessage(page, '任务不存在'), 'error')
})

test('the event stream comes back after the connection drops', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await largeTask(app, sandbox.work, '重连', 8000)
  await showWaitingRow(page, '重连')
  await taskRow(page, '重连').getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('无实时数据（任务未在执行中）', { exact: true }).waitFor()

  await s.context.setOffline(true)
  await page.waitForTimeout(1500)
  await s.context.setOffline(false)
  await page.waitForTimeout(3000)
  // Only events fill the live log of an open drawer, so records mean the stream is back.
  await app.call('RunTaskNow', task.id)
  await drawer.locator('.live-log .log-row').first().waitFor({ timeout: 30000 })
})

test('a finished run with failed files shows them, and the retry handles only those', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const work = sandbox.work
  const task = await smallTask(app, work, '有失败的')
  const dst = join(work, '有失败的-dst')
  // Folders where two of the three files should go: those two fail, the run still ends done.
  for (const rel of ['a.txt', 'sub/b.txt']) writeTree(join(dst, rel), { keep: 'k' })
  await runUntilStored(app, task.id, 'done')

  await showTab(page, '计划任务')
  const row = await waitRowStatus(page, '有失败的', '已完成（2 个失败）')
  assert.match(await row.locator('.status').getAttribute('class'), /el-tag--warning/)
  assert.match(await row.locator('.el-progress').getAttribute('class'), /is-warning/)
  assert.equal((await row.locator('.files-count').textContent()).trim(), '1 / 3')
  assert.deepEqual(await rowButtons(row), ['详情', '立即执行', '重试失败文件', '重新执行', '定时', '删除'])
  // Only the page shows it otherwise: the stored status stays "done".
  assert.equal((await storedTask(app, task.id)).status, 'done')
  await s.shot('tab-tasks-failures')

  for (const rel of ['a.txt', 'sub/b.txt']) rmSync(join(dst, rel), { recursive: true })
  writeFileSync(join(dst, 'sub/c.txt'), 'changed after the run')
  await row.getByRole('button', { name: '重试失败文件', exact: true }).click()
  await until(async () => (await storedTask(app, task.id)).stats?.filesDone === 3 && (await storedTask(app, task.id)).status === 'done', {
    what: 'the retry to finish',
  })
  const again = await waitRowStatus(page, '有失败的', '已完成')
  assert.match(await again.locator('.el-progress').getAttribute('class'), /is-success/)
  assert.equal((await again.locator('.files-count').textContent()).trim(), '3 / 3')
  assert.deepEqual(readTree(dst), { 'a.txt': 'a', 'sub/b.txt': 'bb', 'sub/c.txt': 'changed after the run' })
  assert.deepEqual((await storedTask(app, task.id)).failedKeys ?? {}, {})
})

test('the bar\'s fill matches its number at every frame of a run, with the file counts beside it', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await largeTask(app, sandbox.work, '看进度')
  const row = await showWaitingRow(page, '看进度')
  assert.equal((await row.locator('.files-count').textContent()).trim(), '0 / 0')
  await app.call('RunTaskNow', task.id)
  await waitRowStatus(page, '看进度', '执行中')

  // Every animation frame for two seconds: the fill's drawn width against the bar's number.
  const frames = await row.locator('.el-progress').evaluate(
    (bar) =>
      new Promise((done) => {
        const seen = []
        const end = performance.now() + 2000
        const look = () => {
          const inner = bar.querySelector('.el-progress-bar__inner')
          const outer = bar.querySelector('.el-progress-bar__outer')
          const drawn = (inner.getBoundingClientRect().width * 100) / outer.getBoundingClientRect().width
          seen.push({ drawn, shown: Number(bar.getAttribute('aria-valuenow')) })
          if (performance.now() < end) requestAnimationFrame(look)
          else done(seen)
        }
        requestAnimationFrame(look)
      }),
  )
  const moved = new Set(frames.map((f) => f.shown))
  assert.ok(moved.size > 2, `the number moved during the sample: ${[...moved].join(',')}`)
  const off = frames.filter((f) => Math.abs(f.drawn - f.shown) > 1)
  assert.deepEqual(off, [], `${off.length} of ${frames.length} frames drew another width than their number`)

  const counts = (await row.locator('.files-count').textContent()).trim()
  assert.match(counts, /^\d+ \/ \d+$/)
  await waitStored(app, task.id, 'done', 180000)
  await until(async () => (await row.locator('.files-count').textContent()).trim() === `${task.count} / ${task.count}`, {
    what: 'the final counts',
  })
})

// Installed before the page's scripts: counts, per task, the file events the event stream
// carries, read from the stream's own bytes.
function countStreamFileEvents() {
  window.__fileEvents = {}
  const marker = '["task:file",{"taskId":"'
  let tail = ''
  const decoder = new TextDecoder()
  const read = ReadableStreamDefaultReader.prototype.read
  ReadableStreamDefaultReader.prototype.read = function () {
    return read.call(this).then((r) => {
      if (r.value instanceof Uint8Array) {
        const text = tail + decoder.decode(r.value, { stream: true })
        let at = text.indexOf(marker)
        let end = 0
        while (at >= 0 && at + marker.length + 16 <= text.length) {
          const id = text.slice(at + marker.length, at + marker.length + 16)
          window.__fileEvents[id] = (window.__fileEvents[id] ?? 0) + 1
          end = at + marker.length + 16
          at = text.indexOf(marker, end)
        }
        tail = text.slice(Math.max(end, text.length - marker.length - 16))
      }
      return r
    })
  }
}

test('the stream carries a task\'s file events only while its drawer is open, and then every one', async (t) => {
  const s = await startSession(t, { open: false })
  await s.context.addInitScript(countStreamFileEvents)
  const { app, sandbox } = s
  const page = await s.open()
  const files = 1500
  const watched = await largeTask(app, sandbox.work, '看着的', files)
  const other = await smallTask(app, sandbox.work, '旁边的')
  await showWaitingRow(page, '看着的')
  const seen = () => page.evaluate(() => ({ ...window.__fileEvents }))

  // No drawer open: the run sends none of its file events.
  await runUntilStored(app, watched.id, 'done')
  // The other task's drawer open: still none of this run's.
  await taskRow(page, '旁边的').getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('任务详情：旁边的', { exact: true }).waitFor()
  await app.call('RestartTask', watched.id)
  await waitStored(app, watched.id, 'done')
  await page.waitForTimeout(300)
  assert.equal((await seen())[watched.id] ?? 0, 0, 'file events of a task whose drawer is closed')
  await page.keyboard.press('Escape')
  await drawer.getByText('任务详情：旁边的', { exact: true }).waitFor({ state: 'hidden' })

  // Its own drawer open: every file of the run arrives, and the live log shows them.
  const watching = page.waitForResponse((r) => r.url().endsWith('/api/events/watch') && r.status() === 204)
  await taskRow(page, '看着的').getByRole('button', { name: '详情', exact: true }).click()
  await drawer.getByText('任务详情：看着的', { exact: true }).waitFor()
  await watching
  // The log empties at the run's end, which may come before a poll would see it: the rows it
  // draws are counted as they appear.
  await page.evaluate(() => {
    window.__logRows = 0
    const drawer = document.querySelector('.task-drawer')
    const count = () => {
      window.__logRows = Math.max(window.__logRows, drawer.querySelectorAll('.live-log .log-row').length)
    }
    new MutationObserver(count).observe(drawer, { subtree: true, childList: true })
  })
  await app.call('RestartTask', watched.id)
  await waitStored(app, watched.id, 'done')
  assert.ok((await page.evaluate(() => window.__logRows)) > 0, 'the live log showed the run')
  await until(async () => ((await seen())[watched.id] ?? 0) >= files, { what: 'every file event of the watched run', timeout: 10000 }).catch(() => {})
  assert.equal((await seen())[watched.id] ?? 0, files)
  assert.equal((await seen())[other.id] ?? 0, 0)
})

test('a pause or a cancel says what it waits for, with the row\'s commands disabled, until the run stops', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await largeTask(app, sandbox.work, '慢慢停')
  let row = await showWaitingRow(page, '慢慢停')

  // Every state the row's status and its buttons pass through, as drawn.
  const watchRow = () =>
    page.evaluate(() => {
      window.__rowStates = []
      const look = () => {
        const cell = [...document.querySelectorAll('#pane-tasks .tasks tr.task-row')].find((r) =>
          r.textContent.includes('慢慢停'),
        )
        if (!cell) return
        const status = cell.querySelector('.status')?.textContent.trim() ?? ''
        const disabled = [...cell.querySelectorAll('.actions .el-button')].filter((b) => b.disabled).map((b) => b.textContent.trim())
        const last = window.__rowStates.at(-1)
        if (!last || last.status !== status || last.disabled.join() !== disabled.join()) window.__rowStates.push({ status, disabled })
      }
      new MutationObserver(look).observe(document.querySelector('#pane-tasks'), { subtree: true, childList: true, characterData: true, attributes: true })
    })
  const states = () => page.evaluate(() => window.__rowStates)

  for (const [button, waiting, ended] of [['暂停', '正在暂停…', '已暂停'], ['取消', '正在取消…', '已中断']]) {
    await app.call(button === '暂停' ? 'RunTaskNow' : 'ResumeTask', task.id)
    row = await waitRowStatus(page, '慢慢停', '执行中')
    await watchRow()
    await row.getByRole('button', { name: button, exact: true }).click()
    row = await waitRowStatus(page, '慢慢停', ended)
    const seen = await states()
    const at = seen.findIndex((x) => x.status === waiting)
    assert.ok(at >= 0, `${waiting} was shown: ${JSON.stringify(seen)}`)
    assert.deepEqual(seen[at].disabled, ['暂停', '取消', '定时', '删除'], JSON.stringify(seen[at]))
    assert.ok(seen.findIndex((x) => x.status === ended) > at, JSON.stringify(seen))
    assert.equal(seen.findIndex((x, i) => i > at && x.status === '执行中'), -1, `the row went back to running: ${JSON.stringify(seen)}`)
    assert.deepEqual(await row.locator('.actions .el-button[disabled]').count(), 0)
  }
})

test('the page says the connection to the program is lost within 3 s and goes on trying', async (t) => {
  const s = await startSession(t)
  const { page } = s
  const lost = page.locator('.connection-lost').getByText('与 Velmorin 后台的连接已断开', { exact: true })
  await page.waitForTimeout(1500)
  assert.equal(await lost.count(), 0)

  // The program killed, as a crash would: said within 3 s.
  await s.app.kill()
  const killedAt = Date.now()
  await lost.waitFor({ timeout: 3000 })
  assert.ok(Date.now() - killedAt <= 3000, `${Date.now() - killedAt} ms`)
  await s.shot('disconnected')
  const tries = []
  page.on('request', (r) => {
    if (r.url().endsWith('/api/events')) tries.push(Date.now())
  })
  await page.waitForTimeout(6000)
  assert.ok(tries.length >= 1, 'the page tried to reconnect')
  assert.ok(await lost.isVisible())
})

test('several rows are chosen and run, paused or deleted together', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const a = await smallTask(app, sandbox.work, '一起甲')
  const b = await smallTask(app, sandbox.work, '一起乙')
  const c = await smallTask(app, sandbox.work, '单独丙')
  await showWaitingRow(page, '单独丙')
  const pane = tasksPane(page)
  for (const name of ['一起甲', '一起乙']) await page.getByRole('checkbox', { name: `选择任务：${name}`, exact: true }).check()
  await pane.getByText('已选 2 项', { exact: true }).waitFor()
  await pane.getByRole('button', { name: '执行所选', exact: true }).click()
  await waitStored(app, a.id, 'done')
  await waitStored(app, b.id, 'done')
  assert.equal((await storedTask(app, c.id)).status, 'pending')

  await pane.getByRole('button', { name: '删除所选', exact: true }).click()
  const box = await waitBox(page, '删除确认')
  assert.equal(await boxMessage(box), '确定删除所选的 2 个任务吗？')
  await clickBoxButton(box, '确定')
  await until(async () => (await app.call('ListTasks')).length === 1, { what: 'the two to be deleted' })
  assert.equal((await app.call('ListTasks'))[0].id, c.id)
  await until(async () => (await taskRow(page, '一起甲').count()) === 0, { what: 'their rows to go' })
  assert.equal(await pane.getByText('已选 2 项', { exact: true }).count(), 0)

  // Chosen all at once from the header, a running task among them is paused.
  const big = await largeTask(app, sandbox.work, '一起大')
  await pane.getByRole('button', { name: '刷新', exact: true }).click()
  await waitRowStatus(page, '一起大', '待执行')
  await app.call('RunTaskNow', big.id)
  await waitRowStatus(page, '一起大', '执行中')
  await page.getByRole('checkbox', { name: '选择全部显示的任务', exact: true }).check()
  await pane.getByText('已选 2 项', { exact: true }).waitFor()
  await pane.getByRole('button', { name: '暂停所选', exact: true }).click()
  await waitStored(app, big.id, 'paused')
  assert.equal((await storedTask(app, c.id)).status, 'pending')
})
