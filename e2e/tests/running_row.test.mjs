// A running task's row and drawer tell its speed, the time left and the file in hand, and
// stop telling them when the run stops. What a run shows is read the moment it shows, and the
// run is paused at once, so that a fast machine cannot finish the run under the test's feet.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { addFolderTask, waitStored } from '../lib/tasks.mjs'
import { writeManyFiles } from '../lib/tree.mjs'
import { showTab, taskRow, until, waitRowStatus } from '../lib/ui.mjs'

after(closeBrowser)

const speedText = /^\d+(\.\d)? (B|KB|MB|GB|TB)\/s(，剩余 (\d+ 秒|\d+ 分 \d+ 秒|\d+ 小时 \d+ 分))?$/
const fileText = /^正在复制：d\d{3}\/f\d{6}\.txt$/

test('a running row shows its speed and time left, its file in the tooltip and the drawer', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  // Enough files for a run to last past the second its speed needs, twice.
  const src = writeManyFiles(join(sandbox.work, 'src'), 100000, 1024)
  const task = await addFolderTask(app, '测速', src, join(sandbox.work, 'dst'))
  await showTab(page, '计划任务')
  const row = taskRow(page, '测速')

  await app.call('RunTaskNow', task.id)
  await row.locator('.rate').waitFor()
  const shown = await row.evaluate((tr) => ({
    rate: tr.querySelector('.rate')?.textContent?.trim(),
    tip: tr.querySelector('.cell')?.getAttribute('title'),
  }))
  await s.shot('tasklist-running-speed')
  await app.call('PauseTask', task.id)
  assert.match(shown.rate, speedText)
  assert.match(shown.rate, /，剩余 /)
  assert.match(shown.tip, fileText)

  await waitStored(app, task.id, 'paused')
  await waitRowStatus(page, '测速', '已暂停')
  await until(async () => (await row.locator('.rate').count()) === 0, { what: 'the speed to go' })
  assert.equal(await row.locator('.cell').getAttribute('title'), null)

  // Continued with the drawer open: its head tells the same.
  await row.getByRole('button', { name: '详情' }).click()
  const drawer = page.locator('.task-drawer')
  await app.call('ResumeTask', task.id)
  await drawer.locator('span.rate').waitFor()
  const head = await drawer.evaluate((d) => ({
    rate: d.querySelector('span.rate')?.textContent?.trim(),
    current: d.querySelector('.current')?.textContent?.trim(),
  }))
  // Only to end the run early; it may have ended by itself meanwhile.
  await app.call('PauseTask', task.id).catch(() => {})
  assert.match(head.rate, speedText)
  assert.match(head.current, fileText)
})
