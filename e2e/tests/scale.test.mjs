// The task list at scale: a thousand stored tasks load, scroll and reload without a long
// stall of the page, only the rows in view are drawn, the header stays in sight, and a
// reload redraws only the rows whose task changed. The speed figures live in bench/page.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { makeSandbox, removeSandbox } from '../lib/app.mjs'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { writeStoredTasks } from '../lib/tasks.mjs'
import { showTab, taskRow, until } from '../lib/ui.mjs'

after(closeBrowser)

const COUNT = 1000
// Generous for a shared machine; bench/page reports the figure itself.
const LONGEST_RELOAD_TASK_MS = 200

function observeLongTasks() {
  window.__longTasks = []
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longTasks.push({ start: e.startTime, duration: e.duration })
  }).observe({ type: 'longtask', buffered: true })
}

test('a thousand tasks load, scroll and reload with only the rows in view drawn', async (t) => {
  const sandbox = makeSandbox()
  t.after(() => removeSandbox(sandbox))
  writeStoredTasks(sandbox, COUNT)
  const s = await startSession(t, { open: false, sandbox })
  await s.context.addInitScript(observeLongTasks)
  const page = await s.open()
  await showTab(page, '计划任务')
  const pane = page.locator('#pane-tasks')
  // Newest first.
  await taskRow(page, '任务 1000').waitFor()
  const drawn = await pane.locator('.tasks tr.task-row').count()
  assert.ok(drawn > 5 && drawn < 80, `${drawn} rows drawn of ${COUNT}`)
  await s.shot('tab-tasks-1000')

  // Scrolled to the end: the oldest task, numbered 1000, under the header still in sight.
  const scroller = pane.locator('.tasks')
  await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight))
  const last = taskRow(page, '任务 0001')
  await last.waitFor()
  assert.equal((await last.locator('td').first().textContent()).trim(), String(COUNT))
  const [boxTop, headTop] = await scroller.evaluate((el) => [el.getBoundingClientRect().top, el.querySelector('th').getBoundingClientRect().top])
  assert.ok(Math.abs(headTop - boxTop) <= 2, `header at ${headTop}, list at ${boxTop}`)
  assert.ok((await pane.locator('.tasks tr.task-row').count()) < 80)
  await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight / 2))
  await taskRow(page, '任务 0500').waitFor()
  // The rows a scroll brought finish drawing first.
  await page.waitForTimeout(1000)

  // Reloads that find nothing changed redraw nothing, and stall the page for no long task.
  await page.evaluate(() => {
    window.__rowChanges = 0
    window.__rowObserver = new MutationObserver((list) => (window.__rowChanges += list.length))
    window.__rowObserver.observe(document.querySelector('#pane-tasks .tasks tbody'), { subtree: true, childList: true, characterData: true, attributes: true })
    window.__longTasks.length = 0
  })
  const refresh = pane.getByRole('button', { name: '刷新', exact: true })
  for (let i = 0; i < 3; i++) {
    const answered = page.waitForResponse((r) => r.url().endsWith('/api/call/ListTaskRows'))
    await refresh.click()
    await answered
    await page.waitForTimeout(300)
  }
  // And the periodic reload.
  await page.waitForTimeout(3500)
  const { changes, longest } = await page.evaluate(() => ({
    changes: window.__rowChanges,
    longest: Math.max(0, ...window.__longTasks.map((x) => x.duration)),
  }))
  assert.equal(changes, 0, 'rows redrawn by reloads that found no change')
  assert.ok(longest < LONGEST_RELOAD_TASK_MS, `longest task during the reloads: ${longest} ms`)
  t.diagnostic(`longest task during four reloads of ${COUNT} tasks: ${Math.round(longest)} ms`)

  // One task changed: only its row is redrawn.
  const row = taskRow(page, '任务 0500')
  const id = (0x1000000000000000n + 499n).toString(16)
  await s.app.call('ScheduleTask', id, '2099-01-02T03:04:05.000Z')
  const answered = page.waitForResponse((r) => r.url().endsWith('/api/call/ListTaskRows'))
  await page.evaluate(() => {
    window.__changedRows = new Set()
    window.__rowObserver.disconnect()
    new MutationObserver((list) => {
      for (const m of list) {
        const tr = (m.target.nodeType === 1 ? m.target : m.target.parentElement)?.closest('tr.task-row')
        if (tr) window.__changedRows.add(tr.querySelector('td:nth-child(2)').textContent.trim())
      }
    }).observe(document.querySelector('#pane-tasks .tasks tbody'), { subtree: true, childList: true, characterData: true, attributes: true })
  })
  await refresh.click()
  await answered
  await until(async () => (await row.locator('.schedule').textContent()).includes('2099'), { what: 'the new moment in its row' })
  await page.waitForTimeout(300)
  assert.deepEqual(await page.evaluate(() => [...window.__changedRows]), ['任务 0500'])
})
