// The two task forms: local checks, creation through the real backend, its rejections, the
// copy options panel, the page's own pickers and drops, and refusals shown at their fields.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, existsSync, rmSync } from 'node:fs'
import { join } from 'node:path'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { readTree, writeTree } from '../lib/tree.mjs'
import {
  clickBoxButton,
  dropUris,
  fileUri,
  rowPercent,
  showTab,
  taskRow,
  waitBox,
  waitMessage,
  waitRowStatus,
  typeDateTime,
  until,
} from '../lib/ui.mjs'

after(closeBrowser)

const folderPane = (page) => page.locator('#pane-folder')
const filesPane = (page) => page.locator('#pane-files')
const sourceInput = (page) => folderPane(page).getByPlaceholder('可手动输入，或点击浏览/拖拽文件夹')
const targetInput = (page) => folderPane(page).getByPlaceholder('可手动输入复制到的目的地')
const nameInput = (page) => folderPane(page).getByPlaceholder('选填，默认取源目录名')
const fileRows = (page) => filesPane(page).locator('.el-table__body-wrapper tr.el-table__row')

/** The folder form's item labelled `label`, and the refusal shown under it ('' for none). */
const folderItem = (page, label) =>
  folderPane(page).locator('.el-form-item').filter({ has: page.locator('.el-form-item__label').getByText(`${label}：`, { exact: true }) })
async function fieldError(item) {
  const error = item.locator('.el-form-item__error, .field-error')
  return (await error.count()) === 0 ? '' : ((await error.first().textContent()) ?? '').trim()
}

/** Fills the folder form with a one-file source, a target and a start moment in 2099, then
 * submits it with "立即执行". */
async function submitScheduledNow(s) {
  const { page } = s
  const src = writeTree(join(s.sandbox.work, 'src'), { 'a.txt': 'a' })
  await sourceInput(page).fill(src)
  await targetInput(page).fill(join(s.sandbox.work, 'dst'))
  await typeDateTime(folderPane(page).getByPlaceholder('选填，到点自动执行'), '2099-03-04 05:06:07')
  await page.keyboard.press('Escape')
  await folderPane(page).getByRole('button', { name: '立即执行', exact: true }).click()
}

async function isTabActive(page, label) {
  return (await page.getByRole('tab', { name: label, exact: true }).getAttribute('aria-selected')) === 'true'
}

test('a folder task made from the form runs to the end and copies the tree', async (t) => {
  const s = await startSession(t)
  const { page } = s
  const src = writeTree(join(s.sandbox.work, 'photos'), {
    'a.txt': 'alpha',
    'sub/b.txt': 'beta',
    'sub/deep/c.bin': 'gamma',
  })
  mkdirSync(join(src, 'empty'))
  const dst = join(s.sandbox.work, 'backup', 'photos')

  await nameInput(page).fill('照片备份')
  await sourceInput(page).fill(src)
  await targetInput(page).fill(dst)
  await s.shot('tab-folder')
  await folderPane(page).getByRole('button', { name: '立即执行', exact: true }).click()

  assert.equal(await waitMessage(page, '任务已开始执行'), 'success')
  await until(() => isTabActive(page, '计划任务'), { what: 'the task list to show' })
  const row = await waitRowStatus(page, '照片备份', '已完成')
  assert.equal(await rowPercent(row), '100%')
  await s.shot('tab-tasks')
  assert.deepEqual(readTree(dst), readTree(src))

  // The form keeps the source and the options for the next task; the rest is cleared.
  await showTab(page, '复制文件夹')
  assert.equal(await sourceInput(page).inputValue(), src)
  assert.equal(await targetInput(page).inputValue(), '')
  assert.equal(await nameInput(page).inputValue(), '')
})

test('the local checks warn and send nothing', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const run = folderPane(page).getByRole('button', { name: '立即执行', exact: true })
  await run.click()
  assert.equal(await waitMessage(page, '请输入或选择源目录'), 'warning')
  await sourceInput(page).fill(s.sandbox.work)
  await folderPane(page).getByRole('button', { name: '加入计划任务', exact: true }).click()
  assert.equal(await waitMessage(page, '请输入或选择目标目录'), 'warning')

  await showTab(page, '复制文件')
  await filesPane(page).getByRole('button', { name: '立即执行', exact: true }).click()
  assert.equal(await waitMessage(page, '请先添加文件'), 'warning')

  const files = ['one.txt', 'two.txt', 'three.txt'].map((n) => join(s.sandbox.work, 'in', n))
  writeTree(join(s.sandbox.work, 'in'), { 'one.txt': '1', 'two.txt': '2', 'three.txt': '3' })
  await dropUris(page, filesPane(page).locator('.el-table'), files.map(fileUri))
  await until(async () => (await fileRows(page).count()) === 3, { what: 'three rows' })
  await fileRows(page).nth(0).getByPlaceholder('可手动输入或浏览选择').fill(join(s.sandbox.work, 'out'))
  await filesPane(page).getByRole('button', { name: '立即执行', exact: true }).click()
  assert.equal(await waitMessage(page, `请为 ${files[1]} 输入或选择目标目录`), 'warning')

  assert.deepEqual(await app.call('ListTasks'), [])
})

test('a rejection by the backend is shown with its own text and the form is kept', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const src = writeTree(join(s.sandbox.work, 'data'), { 'x.txt': 'x' })
  const inside = join(src, 'inner')
  await nameInput(page).fill('坏任务')
  await sourceInput(page).fill(src)
  await targetInput(page).fill(inside)
  await folderPane(page).getByRole('button', { name: '立即执行', exact: true }).click()
  assert.equal(await waitMessage(page, '目标目录不能是源目录本身或其子目录'), 'error')

  assert.equal(await nameInput(page).inputValue(), '坏任务')
  assert.equal(await sourceInput(page).inputValue(), src)
  assert.equal(await targetInput(page).inputValue(), inside)
  assert.ok(await isTabActive(page, '复制文件夹'))
  assert.deepEqual(await app.call('ListTasks'), [])

  await sourceInput(page).fill(join(s.sandbox.work, 'missing'))
  await targetInput(page).fill(join(s.sandbox.work, 'out'))
  await folderPane(page).getByRole('button', { name: '加入计划任务', exact: true }).click()
  assert.equal(await waitMessage(page, '源目录不存在'), 'error')
  assert.deepEqual(await app.call('ListTasks'), [])
})

test('a file-list task with two rows, one of them renamed, copies both', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const inDir = writeTree(join(s.sandbox.work, 'in'), { 'report.txt': 'report body', 'notes.md': 'notes body' })
  const outA = join(s.sandbox.work, 'out-a')
  const outB = join(s.sandbox.work, 'out-b', 'nested')
  await showTab(page, '复制文件')
  const paths = [join(inDir, 'report.txt'), join(inDir, 'notes.md')]
  await dropUris(page, filesPane(page).locator('.el-table'), paths.map(fileUri))
  await until(async () => (await fileRows(page).count()) === 2, { what: 'two rows' })
  // The same file dropped again stays one row.
  await dropUris(page, filesPane(page).locator('.el-table'), [fileUri(paths[0])])
  await page.waitForTimeout(300)
  assert.equal(await fileRows(page).count(), 2)

  await fileRows(page).nth(0).getByPlaceholder('可手动输入或浏览选择').fill(outA)
  await fileRows(page).nth(1).getByPlaceholder('可手动输入或浏览选择').fill(outB)
  await fileRows(page).nth(1).getByPlaceholder('留空=原名覆盖').fill('renamed.md')
  await filesPane(page).getByPlaceholder('任务名称（选填）').fill('两个文件')
  await s.shot('tab-files')
  await filesPane(page).getByRole('button', { name: '加入计划任务', exact: true }).click()
  assert.equal(await waitMessage(page, '任务已加入计划'), 'success')
  await until(() => isTabActive(page, '计划任务'), { what: 'the task list to show' })
  const row = await waitRowStatus(page, '两个文件', '待执行')
  assert.equal(await rowPercent(row), '0%')

  const [task] = await app.call('ListTasks')
  assert.equal(task.type, 'files')
  assert.deepEqual(
    task.items.map((i) => [i.sourcePath, i.targetDir, i.newName]),
    [
      [paths[0], outA, ''],
      [paths[1], outB, 'renamed.md'],
    ],
  )

  await row.getByRole('button', { name: '立即执行', exact: true }).click()
  await waitRowStatus(page, '两个文件', '已完成')
  assert.deepEqual(readTree(outA), { 'report.txt': 'report body' })
  assert.deepEqual(readTree(outB), { 'renamed.md': 'notes body' })

  // The form was emptied after the task was made.
  await showTab(page, '复制文件')
  assert.equal(await fileRows(page).count(), 0)
  assert.equal(await filesPane(page).getByPlaceholder('任务名称（选填）').inputValue(), '')
})

test('the filter selector keeps only one extension list and sends it', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const pane = folderPane(page)
  const exclude = pane.getByPlaceholder('exe,zip 逗号分隔；* 代表全部，留空视为 *')
  const include = pane.getByPlaceholder('txt,jpg 逗号分隔；* 代表全部，留空视为 *')
  assert.equal(await exclude.count(), 0)
  assert.equal(await include.count(), 0)

  await pane.getByText('排除扩展名', { exact: true }).click()
  await exclude.fill('exe')
  await pane.getByText('指定扩展名', { exact: true }).click()
  assert.equal(await exclude.count(), 0)
  assert.equal(await include.inputValue(), '')
  await pane.getByText('排除扩展名', { exact: true }).click()
  assert.equal(await exclude.inputValue(), '')

  // The compare mode's description and warning follow the mode.
  await pane.getByText('直接覆盖目标位置的同名文件。').waitFor()
  await pane.getByText('双向比较', { exact: true }).click()
  await pane.getByText('按修改时间比较：哪边的文件更新就用哪边覆盖另一边。').waitFor()
  await pane.getByText('* 比较模式下可能反向覆盖源文件（双向比较会用目标较新文件覆盖源文件，不可恢复），请确认已备份重要数据！', { exact: true }).waitFor()
  await pane.getByText('单向比较', { exact: true }).click()
  await pane.getByText('按修改时间比较：目标文件更新时跳过不覆盖，其余以源覆盖目标。').waitFor()

  await pane.getByText('指定扩展名', { exact: true }).click()
  await include.fill('txt, md')
  const src = writeTree(join(s.sandbox.work, 'src'), { 'a.txt': 'a', 'b.md': 'b', 'c.exe': 'c' })
  await sourceInput(page).fill(src)
  await targetInput(page).fill(join(s.sandbox.work, 'dst'))
  await pane.getByRole('button', { name: '加入计划任务', exact: true }).click()
  await waitMessage(page, '任务已加入计划')
  const [task] = await app.call('ListTasks')
  assert.deepEqual(task.options, { mode: 'oneway', excludeExt: '', includeExt: 'txt, md' })

  // The options stay for the next task.
  await showTab(page, '复制文件夹')
  assert.equal(await include.inputValue(), 'txt, md')
})

test('"复制后校验" is sent with the options, the copies are verified, and the drawer names it', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const pane = folderPane(page)
  const hint = pane.locator('.verify-hint')
  assert.equal(await hint.count(), 0)
  await pane.getByText('复制后校验', { exact: true }).click()
  await hint.waitFor()

  const src = writeTree(join(s.sandbox.work, 'checked'), { 'a.txt': 'alpha', 'sub/b.bin': 'beta' })
  const dst = join(s.sandbox.work, 'copy')
  await nameInput(page).fill('校验备份')
  await sourceInput(page).fill(src)
  await targetInput(page).fill(dst)
  await pane.getByRole('button', { name: '立即执行', exact: true }).click()
  assert.equal(await waitMessage(page, '任务已开始执行'), 'success')
  await waitRowStatus(page, '校验备份', '已完成')
  assert.deepEqual(readTree(dst), readTree(src))
  const [task] = await app.call('ListTasks')
  assert.deepEqual(task.options, { mode: 'overwrite', excludeExt: '', includeExt: '', verify: true })

  await taskRow(page, '校验备份').getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('任务详情：校验备份', { exact: true }).waitFor()
  await drawer.getByText(/，复制后校验$/).waitFor()
  await s.shot('verify-drawer')
  await drawer.locator('.el-drawer__close-btn').click()
  await drawer.waitFor({ state: 'hidden' })

  // Switched off again, the next task is sent without it.
  await showTab(page, '复制文件夹')
  await pane.getByText('复制后校验', { exact: true }).click()
  assert.equal(await hint.count(), 0)
  await sourceInput(page).fill(src)
  await targetInput(page).fill(join(s.sandbox.work, 'plain'))
  await nameInput(page).fill('不校验')
  await pane.getByRole('button', { name: '加入计划任务', exact: true }).click()
  await waitMessage(page, '任务已加入计划')
  const plain = (await app.call('ListTasks')).find((x) => x.name === '不校验')
  assert.deepEqual(plain.options, { mode: 'overwrite', excludeExt: '', includeExt: '' })
})

test('a filter typed with a Chinese input method copies the files it names, and one that names none says so', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const pane = folderPane(page)
  const include = pane.getByPlaceholder('txt,jpg 逗号分隔；* 代表全部，留空视为 *')
  const src = writeTree(join(s.sandbox.work, 'src'), { 'a.jpg': 'j', 'sub/b.PDF': 'p', 'c.txt': 't', 'd.png': 'g' })
  const dst = join(s.sandbox.work, 'dst')

  await pane.getByText('指定扩展名', { exact: true }).click()
  await include.fill('jpg，pdf')
  await pane.locator('.filter-hint').getByText('将只复制：jpg、pdf', { exact: true }).waitFor()
  await nameInput(page).fill('全角逗号')
  await sourceInput(page).fill(src)
  await targetInput(page).fill(dst)
  await pane.getByRole('button', { name: '立即执行', exact: true }).click()
  await waitMessage(page, '任务已开始执行')
  const row = await waitRowStatus(page, '全角逗号', '已完成')
  assert.equal((await row.locator('.files-count').textContent()).trim(), '2 / 2')
  assert.deepEqual(readTree(dst), { 'a.jpg': 'j', 'sub/b.PDF': 'p' })

  // Files in the source, none of them named by the list: no plain success.
  await showTab(page, '复制文件夹')
  await include.fill('docx；xlsx')
  await nameInput(page).fill('无匹配')
  await targetInput(page).fill(join(s.sandbox.work, 'dst2'))
  await pane.getByRole('button', { name: '立即执行', exact: true }).click()
  const none = await waitRowStatus(page, '无匹配', '没有符合过滤条件的文件')
  assert.match(await none.locator('.status').getAttribute('class'), /el-tag--warning/)
  assert.doesNotMatch(await none.locator('.el-progress').getAttribute('class'), /is-success/)
  const stored = (await app.call('ListTasks')).find((x) => x.name === '无匹配')
  assert.equal(stored.status, 'done')
  assert.equal(stored.filteredOut, 4)
  await s.shot('tab-tasks-none-matched')
})

test('a start moment with "立即执行" both schedules and starts the task', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  await submitScheduledNow(s)
  assert.equal(await waitMessage(page, '任务已开始执行'), 'success')
  const [task] = await app.call('ListTasks')
  assert.equal(Date.parse(task.scheduleAt), new Date(2099, 2, 4, 5, 6, 7).getTime())
  const row = await waitRowStatus(page, task.name, '已完成')
  const shown = (await row.locator('.schedule').textContent()).trim()
  assert.notEqual(shown, '手动')
  assert.ok(shown.includes('2099'), shown)
})

test('the shutdown wish warns only when other tasks are unfinished', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const src = writeTree(join(s.sandbox.work, 'src'), { 'a.txt': 'a' })
  const pane = folderPane(page)
  await sourceInput(page).fill(src)
  await targetInput(page).fill(join(s.sandbox.work, 'one'))
  await pane.getByText('执行完成后自动关机', { exact: true }).click()
  await pane.getByRole('button', { name: '加入计划任务', exact: true }).click()
  await waitMessage(page, '任务已加入计划')
  assert.equal(await page.locator('.el-message-box').count(), 0)
  let tasks = await app.call('ListTasks')
  assert.equal(tasks[0].shutdownAfter, true)

  // A second unfinished task: the reminder shows, and declining it drops the wish.
  await showTab(page, '复制文件夹')
  await targetInput(page).fill(join(s.sandbox.work, 'two'))
  await nameInput(page).fill('第二个')
  await pane.getByText('执行完成后自动关机', { exact: true }).click()
  await pane.getByRole('button', { name: '加入计划任务', exact: true }).click()
  const box = await waitBox(page, '关机提醒')
  assert.match(await box.innerText(), /当前存在多个未完成任务，完成后关机可能导致其他任务未跑完即关机。仍要开启吗？/)
  await s.shot('dialog-shutdown-reminder')
  await clickBoxButton(box, '不开启')
  await waitMessage(page, '任务已加入计划')
  tasks = await app.call('ListTasks')
  const second = tasks.find((x) => x.name === '第二个')
  assert.equal(second.shutdownAfter, false)
})

test('the page\'s own pickers choose a folder and files in browser mode', async (t) => {
  const s = await startSession(t)
  const { page } = s
  const root = writeTree(join(s.sandbox.work, 'pick'), { 'docs/a.txt': 'a', 'docs/b.txt': 'b', 'docs/inner/c.txt': 'c' })

  await folderPane(page).getByRole('button', { name: '浏览', exact: true }).first().click()
  const dialog = page.locator('.path-picker').filter({ hasText: '选择源目录' })
  await dialog.waitFor()
  await dialog.locator('.bar input').fill(root)
  await dialog.locator('.bar input').press('Enter')
  await dialog.locator('.entry.dir').getByText('docs', { exact: true }).click()
  await dialog.locator('.entry.dir').getByText('inner', { exact: true }).waitFor()
  await s.shot('dialog-picker-folder')
  await dialog.getByRole('button', { name: '选择此文件夹', exact: true }).click()
  await until(async () => (await sourceInput(page).inputValue()) === join(root, 'docs'), { what: 'the source to be set' })

  await showTab(page, '复制文件')
  await filesPane(page).getByRole('button', { name: '添加文件', exact: true }).click()
  const files = page.locator('.path-picker').filter({ hasText: '选择文件' }).last()
  await files.waitFor()
  // The picker starts where the last one ended.
  await files.locator('.entry.file').getByText('a.txt', { exact: true }).click()
  await files.locator('.entry.file').getByText('b.txt', { exact: true }).click()
  await files.getByRole('button', { name: '添加所选文件（2）', exact: true }).click()
  await until(async () => (await fileRows(page).count()) === 2, { what: 'two rows' })
  assert.equal((await fileRows(page).nth(0).locator('.source').textContent()).trim(), join(root, 'docs', 'a.txt'))

  // Cancelling changes nothing.
  await filesPane(page).getByRole('button', { name: '添加文件', exact: true }).click()
  const again = page.locator('.path-picker').filter({ hasText: '选择文件' }).last()
  await again.getByRole('button', { name: '取消', exact: true }).click()
  await again.waitFor({ state: 'hidden' })
  assert.equal(await fileRows(page).count(), 2)
})

test('drops go to the shown form as the backend sorts them', async (t) => {
  const s = await startSession(t)
  const { page } = s
  const root = writeTree(join(s.sandbox.work, 'drop'), { 'a/x.txt': 'x', 'a/y.txt': 'y', 'a/z/deep.txt': 'd', 'b/k.txt': 'k', 'single.txt': 's' })
  mkdirSync(join(root, 'void'))
  const zone = folderPane(page).locator('.zone')

  await dropUris(page, zone, [fileUri(join(root, 'single.txt'))])
  assert.equal(await waitMessage(page, '复制文件夹页请拖入文件夹'), 'info')
  await dropUris(page, zone, [fileUri(join(root, 'a')), fileUri(join(root, 'b'))])
  await until(async () => (await sourceInput(page).inputValue()) === join(root, 'a'), { what: 'the first folder as source' })

  await showTab(page, '复制文件')
  const table = filesPane(page).locator('.el-table')
  await dropUris(page, table, [fileUri(join(root, 'a'))])
  await until(async () => (await fileRows(page).count()) === 2, { what: 'the folder\'s two files' })
  const shown = await fileRows(page).locator('.source').allTextContents()
  assert.deepEqual(shown.map((x) => x.trim()), [join(root, 'a', 'x.txt'), join(root, 'a', 'y.txt')])
  await dropUris(page, table, [fileUri(join(root, 'void'))])
  assert.equal(await waitMessage(page, '未找到可添加的文件'), 'info')

  // A drop that carries no paths (a browser hides them) asks for the desktop window.
  await page.evaluate(() => {
    const dt = new DataTransfer()
    dt.items.add(new File(['x'], 'x.txt'))
    const el = document.querySelector('#pane-files .el-table')
    el.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }))
  })
  assert.equal(await waitMessage(page, '浏览器中无法取得拖入文件的路径，拖放文件请使用桌面窗口'), 'info')

  // Outside a drop zone, and on the task list, a drop does nothing.
  await dropUris(page, filesPane(page).getByRole('button', { name: '添加文件' }), [fileUri(join(root, 'b', 'k.txt'))])
  await showTab(page, '计划任务')
  await dropUris(page, page.locator('#pane-tasks .tasks'), [fileUri(join(root, 'b'))])
  await page.waitForTimeout(500)
  await showTab(page, '复制文件')
  assert.equal(await fileRows(page).count(), 2)
  assert.ok(existsSync(join(root, 'b', 'k.txt')))
})

test('the first steps of a submission stay done when a later one fails', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  // A start moment the backend cannot read cannot be typed in the picker, so the failing
  // step is made by a task deleted between creation and scheduling: the backend answers
  // "任务不存在" and the page shows it.
  await page.route('**/api/call/ScheduleTask', async (route) => {
    const [id] = JSON.parse(route.request().postData())
    await app.call('DeleteTask', id)
    await route.continue()
  })
  await submitScheduledNow(s)
  assert.equal(await waitMessage(page, '任务不存在'), 'error')
  // The form keeps what was typed and the list is not shown.
  assert.equal(await targetInput(page).inputValue(), join(s.sandbox.work, 'dst'))
  assert.ok(await isTabActive(page, '复制文件夹'))
})

test('a refusal stays at the field it concerns, naming the path, until that field changes', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  const work = s.sandbox.work
  const src = writeTree(join(work, 'data'), { 'x.txt': 'x' })
  const missing = join(work, 'missing', 'x', 'y')
  const inside = join(src, 'inner')
  const cases = [
    // [source, target, the toast, its kind, the field, the text at the field]
    ['', join(work, 'out'), '请输入或选择源目录', 'warning', '源目录', '请输入或选择源目录'],
    [missing, join(work, 'out'), '源目录不存在', 'error', '源目录', `源目录不存在: ${missing}`],
    [src, inside, '目标目录不能是源目录本身或其子目录', 'error', '目标目录', `目标目录不能是源目录本身或其子目录: ${inside}`],
    [src, 'relative/out', '路径必须是绝对路径', 'error', '目标目录', '路径必须是绝对路径: relative/out'],
  ]
  for (const [source, target, toast, kind, field, text] of cases) {
    await sourceInput(page).fill(source)
    await targetInput(page).fill(target)
    await folderPane(page).getByRole('button', { name: '加入计划任务', exact: true }).click()
    assert.equal(await waitMessage(page, toast), kind, toast)
    const other = field === '源目录' ? '目标目录' : '源目录'
    // The kit shows a field's error a moment after it is set.
    await until(async () => (await fieldError(folderItem(page, field))) === text, { timeout: 5000, what: `${text} at ${field}` })
    assert.equal(await fieldError(folderItem(page, other)), '', `${other} is not marked for ${toast}`)
    // Still there once the toast has gone.
    await page.waitForTimeout(3500)
    assert.equal(await fieldError(folderItem(page, field)), text)
    if (toast === '源目录不存在') await s.shot('form-refused')
    // Another field's change leaves it; its own change clears it.
    await nameInput(page).fill('改名')
    assert.equal(await fieldError(folderItem(page, field)), text)
    const input = field === '源目录' ? sourceInput(page) : targetInput(page)
    await input.press('End')
    await input.type('z')
    await until(async () => (await fieldError(folderItem(page, field))) === '', { what: `${field} to be cleared` })
  }
  assert.deepEqual(await app.call('ListTasks'), [])

  // A file-list entry: the refusal stands in its row.
  await showTab(page, '复制文件')
  const inDir = writeTree(join(work, 'in'), { 'one.txt': '1', 'two.txt': '2' })
  const paths = [join(inDir, 'one.txt'), join(inDir, 'two.txt')]
  await dropUris(page, filesPane(page).locator('.el-table'), paths.map(fileUri))
  await until(async () => (await fileRows(page).count()) === 2, { what: 'two rows' })
  await fileRows(page).nth(0).getByPlaceholder('可手动输入或浏览选择').fill(join(work, 'out'))
  const run = filesPane(page).getByRole('button', { name: '加入计划任务', exact: true })
  await run.click()
  assert.equal(await waitMessage(page, `请为 ${paths[1]} 输入或选择目标目录`), 'warning')
  assert.equal(await fieldError(fileRows(page).nth(0)), '')
  assert.equal(await fieldError(fileRows(page).nth(1)), `请为 ${paths[1]} 输入或选择目标目录`)
  await fileRows(page).nth(1).getByPlaceholder('可手动输入或浏览选择').fill(join(work, 'out2'))
  await until(async () => (await fieldError(fileRows(page).nth(1))) === '', { what: 'the row to be cleared' })

  rmSync(paths[1])
  await run.click()
  assert.equal(await waitMessage(page, `文件不存在: ${paths[1]}`), 'error')
  assert.equal(await fieldError(fileRows(page).nth(0)), '')
  assert.equal(await fieldError(fileRows(page).nth(1)), `文件不存在: ${paths[1]}`)
  await fileRows(page).nth(0).getByPlaceholder('留空=原名覆盖').fill('a:b')
  await run.click()
  assert.equal(await waitMessage(page, '新文件名含非法字符: a:b'), 'error')
  assert.equal(await fieldError(fileRows(page).nth(0)), '新文件名含非法字符: a:b')
  assert.equal(await fieldError(fileRows(page).nth(1)), `文件不存在: ${paths[1]}`)
  await fileRows(page).nth(1).getByRole('button', { name: '删除', exact: true }).click()
  await fileRows(page).nth(0).getByPlaceholder('留空=原名覆盖').fill('ab')
  await until(async () => (await fieldError(fileRows(page).nth(0))) === '', { what: 'the renamed row to be cleared' })
  assert.deepEqual(await app.call('ListTasks'), [])
})
