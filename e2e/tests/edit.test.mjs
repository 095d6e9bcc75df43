// A row's menu: editing a task in the creation form shown in a dialog (filled with the task,
// asking before progress is thrown away, refusals at their fields), duplicating it, and
// opening its folders through a fake opener first on PATH.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { chmodSync, existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { largeTask, runUntilStored, smallTask, storedTask, waitStored } from '../lib/tasks.mjs'
import { writeTree } from '../lib/tree.mjs'
import { clickBoxButton, showTab, taskRow, until, waitBox, waitMessage, waitRowStatus } from '../lib/ui.mjs'

after(closeBrowser)

const tasksPane = (page) => page.locator('#pane-tasks')
const editDialog = (page) => page.locator('.edit-dialog')

async function showTasks(page) {
  await showTab(page, '计划任务')
  await tasksPane(page).getByRole('button', { name: '刷新', exact: true }).click()
}

/** Picks `item` from the menu of the row of `name`. */
async function rowMenu(page, name, item) {
  await taskRow(page, name).getByRole('button', { name: `${name} 的更多操作` }).click()
  const entry = page.locator('.el-dropdown-menu:visible').getByRole('menuitem', { name: item, exact: true })
  await entry.waitFor()
  return entry
}

/** The edit form's item labelled `label`, and the refusal shown under it ('' for none). */
const formItem = (page, label) =>
  editDialog(page).locator('.el-form-item').filter({ has: page.locator('.el-form-item__label').getByText(`${label}：`, { exact: true }) })
async function fieldError(item) {
  const error = item.locator('.el-form-item__error, .field-error')
  return (await error.count()) === 0 ? '' : ((await error.first().textContent()) ?? '').trim()
}

test('a folder task is edited in its creation form; new places reset its progress after a confirmation', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const task = await smallTask(app, sandbox.work, '相册')
  await runUntilStored(app, task.id, 'done')
  // After the run: its end would have scheduled a shutdown.
  await app.call('SetShutdownAfter', task.id, true)

  await showTasks(page)
  await waitRowStatus(page, '相册', '已完成')
  await (await rowMenu(page, '相册', '编辑')).click()
  const dialog = editDialog(page)
  await dialog.getByText('编辑任务：相册', { exact: true }).waitFor()
  const name = dialog.getByPlaceholder('选填，默认取源目录名')
  const source = dialog.getByPlaceholder('可手动输入，或点击浏览/拖拽文件夹')
  const target = dialog.getByPlaceholder('可手动输入复制到的目的地')
  assert.equal(await name.inputValue(), '相册')
  assert.equal(await source.inputValue(), task.sourceDir)
  assert.equal(await target.inputValue(), task.targetDir)
  assert.equal(await dialog.getByRole('checkbox', { name: '执行完成后自动关机' }).isChecked(), true)
  assert.equal(await dialog.getByText('拖拽区域', { exact: false }).count(), 0)
  // The creation panel's options, as the task has them.
  assert.equal(await dialog.getByRole('radio', { name: '覆盖' }).isChecked(), true)
  assert.equal(await dialog.getByRole('checkbox', { name: '复制后校验' }).isChecked(), false)
  await dialog.getByText('单向比较', { exact: true }).click()
  await until(() => dialog.getByRole('radio', { name: '单向比较' }).isChecked(), { what: 'the new mode chosen' })
  await page.waitForTimeout(300) // the radio's own transition, for the picture
  await s.shot('edit-form')

  // Name and mode only: saved at once, the progress kept.
  await name.fill('相册备份')
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  await waitMessage(page, '任务已保存')
  await dialog.waitFor({ state: 'hidden' })
  let stored = await storedTask(app, task.id)
  assert.equal(stored.name, '相册备份')
  assert.equal(stored.options.mode, 'oneway')
  assert.equal(stored.status, 'done')
  assert.equal(stored.doneKeys.length, 3)
  assert.equal(stored.shutdownAfter, true)
  await waitRowStatus(page, '相册备份', '已完成')

  // A new target asks first; declining sends nothing.
  await (await rowMenu(page, '相册备份', '编辑')).click()
  await target.fill(join(task.sourceDir, 'inside'))
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  let box = await waitBox(page, '重置进度确认')
  await clickBoxButton(box, '取消')
  assert.equal((await storedTask(app, task.id)).targetDir, task.targetDir)

  // Confirmed, the backend's refusal stands at its field and the dialog stays open.
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  box = await waitBox(page, '重置进度确认')
  await clickBoxButton(box, '保存并重置进度')
  await waitMessage(page, '目标目录不能是源目录本身或其子目录')
  assert.equal(await fieldError(formItem(page, '目标目录')), `目标目录不能是源目录本身或其子目录: ${join(task.sourceDir, 'inside')}`)
  assert.equal((await storedTask(app, task.id)).doneKeys.length, 3)

  const elsewhere = join(sandbox.work, '新目标')
  await target.fill(elsewhere)
  assert.equal(await fieldError(formItem(page, '目标目录')), '')
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  await clickBoxButton(await waitBox(page, '重置进度确认'), '保存并重置进度')
  await waitMessage(page, '任务已保存')
  await dialog.waitFor({ state: 'hidden' })
  stored = await storedTask(app, task.id)
  assert.equal(stored.targetDir, elsewhere)
  assert.equal(stored.status, 'pending')
  assert.equal(stored.doneKeys, null)
  assert.ok(existsSync(elsewhere))
  await waitRowStatus(page, '相册备份', '待执行')
})

test('a files task is edited row by row, a refused entry marked in its row', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const src = writeTree(join(sandbox.work, 'in'), { 'a.txt': 'a', 'b.txt': 'b' })
  const out = join(sandbox.work, 'out')
  const task = await app.call(
    'AddFilesTask',
    '两份',
    [
      { sourcePath: join(src, 'a.txt'), targetDir: out, newName: '' },
      { sourcePath: join(src, 'b.txt'), targetDir: out, newName: '' },
    ],
    { mode: 'overwrite', excludeExt: '', includeExt: '' },
  )
  await app.call('ScheduleTask', task.id, '2099-03-04T05:06:07Z')

  await showTasks(page)
  await (await rowMenu(page, '两份', '编辑')).click()
  const dialog = editDialog(page)
  await dialog.getByText('编辑任务：两份', { exact: true }).waitFor()
  const rows = dialog.locator('.el-table__body-wrapper tr.el-table__row')
  assert.equal(await rows.count(), 2)
  assert.equal(await dialog.getByPlaceholder('任务名称（选填）').inputValue(), '两份')
  assert.equal(await rows.nth(1).getByPlaceholder('可手动输入或浏览选择').inputValue(), out)

  // A task that never ran has no progress to lose: no confirmation.
  await rows.nth(1).getByPlaceholder('留空=原名覆盖').fill('b:2.txt')
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  await waitMessage(page, '新文件名含非法字符: b:2.txt')
  assert.equal(((await rows.nth(1).locator('.field-error').textContent()) ?? '').trim(), '新文件名含非法字符: b:2.txt')
  assert.equal(await rows.nth(0).locator('.field-error').count(), 0)

  await rows.nth(1).getByPlaceholder('留空=原名覆盖').fill('b2.txt')
  await rows.nth(0).getByRole('button', { name: '删除', exact: true }).click()
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  await waitMessage(page, '任务已保存')
  await dialog.waitFor({ state: 'hidden' })
  const stored = await storedTask(app, task.id)
  assert.deepEqual(
    stored.items.map((i) => [i.sourcePath, i.newName]),
    [[join(src, 'b.txt'), 'b2.txt']],
  )
  // The untouched schedule is kept exactly as stored.
  assert.equal(stored.scheduleAt, '2099-03-04T05:06:07Z')

  // A repeating schedule is shown as its rule and left to the schedule dialog.
  await app.call('SetTaskRepeat', task.id, { every: 'day', at: '02:00' })
  const repeating = await storedTask(app, task.id)
  await showTasks(page)
  await (await rowMenu(page, '两份', '编辑')).click()
  const rule = dialog.locator('.repeat-rule')
  await rule.waitFor()
  assert.match((await rule.textContent()).trim(), /^每天 02:00，下次 .*（在任务列表的「定时」中修改）$/)
  await dialog.getByPlaceholder('任务名称（选填）').fill('每天两份')
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  await waitMessage(page, '任务已保存')
  const renamed = await storedTask(app, task.id)
  assert.equal(renamed.name, '每天两份')
  assert.deepEqual(renamed.repeat, repeating.repeat)
  assert.equal(renamed.scheduleAt, repeating.scheduleAt)
})

test('the row menu duplicates a task and opens its folders, and offers no edit while it runs', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const opened = join(sandbox.root, 'opened.log')
  const fake = join(sandbox.bin, 'xdg-open')
  writeFileSync(fake, `#!/bin/sh\nprintf '%s|%s\\n' "$#" "$1" >> '${opened}'\n`)
  chmodSync(fake, 0o755)
  const openedLines = () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : [])
  const task = await smallTask(app, sandbox.work, '文档')

  await showTasks(page)
  await (await rowMenu(page, '文档', '复制任务')).click()
  await waitMessage(page, '已复制为新任务「文档 副本」')
  await waitRowStatus(page, '文档 副本', '待执行')
  const tasks = await app.call('ListTasks')
  const copy = tasks.find((x) => x.name === '文档 副本')
  assert.equal(copy.sourceDir, task.sourceDir)
  assert.equal(copy.targetDir, task.targetDir)
  assert.notEqual(copy.id, task.id)

  const openSource = await rowMenu(page, '文档', '打开源文件夹')
  await page.waitForTimeout(300) // the menu's own transition, for the picture
  await s.shot('row-menu')
  await openSource.click()
  await until(() => openedLines().length === 1, { what: 'the source folder opened' })
  await (await rowMenu(page, '文档', '打开目标文件夹')).click()
  await until(() => openedLines().length === 2, { what: 'the target folder opened' })
  assert.deepEqual(openedLines(), [`1|${task.sourceDir}`, `1|${task.targetDir}`])

  rmSync(task.targetDir, { recursive: true })
  await (await rowMenu(page, '文档', '打开目标文件夹')).click()
  await waitMessage(page, `文件夹不存在: ${task.targetDir}`)

  const big = await largeTask(app, sandbox.work, '大任务')
  await app.call('RunTaskNow', big.id)
  await showTasks(page)
  await waitRowStatus(page, '大任务', '执行中')
  const edit = await rowMenu(page, '大任务', '编辑')
  assert.equal(await edit.getAttribute('aria-disabled'), 'true')
  await page.keyboard.press('Escape')
  await app.call('CancelTask', big.id)
  await waitStored(app, big.id, 'interrupted')
  assert.equal(openedLines().length, 2)
})
