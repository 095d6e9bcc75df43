// A running task's row and drawer tell its speed, the time left and the file in hand, and
// stop telling them when the run stops.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { addFolderTask, waitStored } from '../lib/tasks.mjs'
import { writeManyFiles } from '../lib/tree.mjs'
import { showTab, taskRow, until, waitRowStatus } from '../lib/ui.mjs'

after(closeBrowser)

const speedText = /^\d+(\.\d)? (B|KB|MB|GB|TB)\/s(，剩余 (\d+ 秒|\d+ 分 \d+ 秒|\d+ 小时 \d+ 分))?$/

test('a running row shows its speed and time left, its file in the tooltip and the drawer', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  // Enough 4 KiB files for the run to last well past the first seconds it needs to measure.
  const src = writeManyFiles(join(sandbox.work, 'src'), 60000, 4096)
  const task = await addFolderTask(app, '测速', src, join(sandbox.work, 'dst'))

  await showTab(page, '计划任务')
  await app.call('RunTaskNow', task.id)
  const row = await waitRowStatus(page, '测速', '执行中')
  const rate = row.locator('.rate')
  await rate.waitFor()
  const shown = (await rate.textContent()).trim()
  assert.match(shown, speedText)
  assert.match(shown, /，剩余 /)
  const tip = await until(async () => row.locator('.cell').getAttribute('title'), { what: 'the tooltip' })
  assert.match(tip, /^正在复制：d\d{3}\/f\d{6}\.txt$/)
  await s.shot('tasklist-running-speed')

  await row.getByRole('button', { name: '详情' }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.locator('.current').getByText(/^正在复制：d\d{3}\/f\d{6}\.txt$/).waitFor()
  assert.match((await drawer.locator('span.rate').textContent()).trim(), speedText)
  await page.keyboard.press('Escape')

  await app.call('PauseTask', task.id)
  await waitStored(app, task.id, 'paused')
  await waitRowStatus(page, '测速', '已暂停')
  await until(async () => (await taskRow(page, '测速').locator('.rate').count()) === 0, {
    what: 'the speed to go',
  })
  assert.equal(await taskRow(page, '测速').locator('.cell').getAttribute('title'), null)
})
