// The drawer's record of the task's runs ("执行记录"): each ended run with its outcome, start,
// time, counts, bytes and speed, the newest first and a new one as soon as a run ends; the
// export of a run's failures into a folder chosen with the page's own picker, read back as
// CSV; and the message of an export the backend refuses.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { join } from 'node:path'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { addFolderTask, waitStored } from '../lib/tasks.mjs'
import { writeTree } from '../lib/tree.mjs'
import { showTab, taskRow, until, waitMessageStarting, waitRowStatus } from '../lib/ui.mjs'

after(closeBrowser)

const historyRows = (drawer) => drawer.locator('.run-history .el-table__body tr')
const cells = async (row) => (await row.locator('td').allTextContents()).map((x) => x.trim())

async function pickFolder(page, folder) {
  const dialog = page.locator('.path-picker').filter({ hasText: '选择导出目录' }).last()
  await dialog.waitFor()
  await dialog.locator('.bar input').fill(folder)
  await dialog.locator('.bar input').press('Enter')
  return dialog
}

test('the drawer lists the task\'s runs and exports a run\'s failures', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  const name = '季度,"报表"'
  const src = writeTree(join(sandbox.work, 'src'), { 'a.txt': 'alpha', 'sub/b.txt': 'beta', 'x,"y".txt': 'x' })
  const dst = join(sandbox.work, 'dst')
  // A folder where x,"y".txt should go: that file fails.
  mkdirSync(join(dst, 'x,"y".txt', 'in-the-way'), { recursive: true })
  const task = await addFolderTask(app, name, src, dst)
  await app.call('RunTaskNow', task.id)
  await waitStored(app, task.id, 'done')
  await app.call('RunTaskNow', task.id)
  await waitStored(app, task.id, 'done')

  await showTab(page, '计划任务')
  await waitRowStatus(page, name, '已完成（1 个失败）')
  await taskRow(page, name).getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('执行记录', { exact: true }).waitFor()
  await until(async () => (await historyRows(drawer).count()) === 2, { what: 'two runs' })
  const runs = await app.call('ListRunHistory', task.id, 10)
  assert.equal(runs.length, 2)
  const first = await cells(historyRows(drawer).nth(0))
  assert.equal(first[0], '已完成')
  assert.equal(first[1], await page.evaluate((at) => new Date(at).toLocaleString(), runs[0].start))
  assert.match(first[2], /^\d+ 秒$/)
  assert.equal(first[3].replace(/\s+/g, ' '), '2 / 0 / 1')
  assert.equal(first[4], '9 B')
  assert.match(first[5], /^(-|\d+(\.\d)? (B|KB|MB)\/s)$/)
  assert.equal(first[6], '导出失败清单')

  // A run that ends while the drawer is open shows at once, on top.
  await app.call('RunTaskNow', task.id)
  await until(async () => (await historyRows(drawer).count()) === 3, { what: 'the third run' })
  await until(async () => (await cells(historyRows(drawer).nth(2)))[0] === '已完成', { what: 'the rows drawn' })
  await page.waitForTimeout(500) // the tags' entry transition
  await s.shot('drawer-run-history')

  // The export, into a folder picked with the page's own picker.
  const out = join(sandbox.work, 'out')
  mkdirSync(out)
  await historyRows(drawer).nth(0).getByRole('button', { name: '导出失败清单', exact: true }).click()
  const dialog = await pickFolder(page, out)
  await dialog.getByRole('button', { name: '选择此文件夹', exact: true }).click()
  const message = await waitMessageStarting(page, '失败清单已导出：')
  const files = readdirSync(out)
  assert.equal(files.length, 1)
  assert.equal(message, `失败清单已导出：${join(out, files[0])}`)
  assert.match(files[0], /^季度,_报表_-\d{8}-\d{6}-失败清单\.csv$/)
  const text = readFileSync(join(out, files[0]), 'utf8')
  assert.ok(text.startsWith('\uFEFF文件,原因\r\n'), JSON.stringify(text.slice(0, 20)))
  assert.ok(text.includes('"x,""y"".txt",'), text)

  // A folder gone between the pick and the export: the backend's refusal is shown.
  const gone = join(sandbox.work, 'gone')
  mkdirSync(gone)
  await historyRows(drawer).nth(0).getByRole('button', { name: '导出失败清单', exact: true }).click()
  const again = await pickFolder(page, gone)
  await again.getByText('此文件夹为空', { exact: true }).waitFor()
  rmSync(gone, { recursive: true })
  await again.getByRole('button', { name: '选择此文件夹', exact: true }).click()
  await waitMessageStarting(page, '导出目录不存在')
  assert.ok(!existsSync(gone))
})
