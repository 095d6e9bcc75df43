// How the page holds up while a run of 20,000 small files streams its events: long tasks seen
// by a PerformanceObserver, and the delay from a click on "刷新" to the next paint of the list.
// The figures are reported (and written to screenshots/speed.json), not asserted.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { SCREENSHOTS } from '../lib/browser.mjs'
import { largeTask, storedTask } from '../lib/tasks.mjs'
import { showTab, taskRow, waitRowStatus } from '../lib/ui.mjs'

after(closeBrowser)

const FILES = 20000

// Installed before the page's own scripts: records long tasks, the input-to-paint time of
// clicks (Event Timing reports those of 16 ms and more), and for each click on 刷新 the time
// until the answer of the reload it started has arrived (its headers: the program's part) and
// until it has been painted.
function instrument() {
  window.__speed = { longTasks: [], clicks: [], inputs: [] }
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__speed.longTasks.push(entry.duration)
  }).observe({ type: 'longtask', buffered: true })
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === 'click') window.__speed.inputs.push(entry.duration)
  }).observe({ type: 'event', durationThreshold: 16, buffered: true })
  let pendingClick = null
  document.addEventListener(
    'click',
    (event) => {
      if (event.target.closest?.('.refresh')) pendingClick = performance.now()
    },
    true,
  )
  const realFetch = window.fetch
  window.fetch = async (...args) => {
    const started = pendingClick
    const isList = String(args[0]).endsWith('/api/call/ListTaskRows')
    if (isList) pendingClick = null
    const response = await realFetch(...args)
    if (isList && started !== null) {
      const answerMs = performance.now() - started
      const body = await response.clone().text()
      // The page applies the answer in this same turn; two frames later it is on screen.
      setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => {
        window.__speed.clicks.push({ ms: performance.now() - started, answerMs, bytes: body.length })
      })), 0)
    }
    return response
  }
}

function summary(values) {
  if (values.length === 0) return { count: 0 }
  const sorted = [...values].sort((a, b) => a - b)
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
  return { count: values.length, max: Math.round(sorted.at(-1)), p50: Math.round(at(0.5)), p95: Math.round(at(0.95)) }
}

async function measureRun(t, s, { drawer }) {
  const { app, page, sandbox } = s
  const name = drawer ? '速度-详情' : '速度'
  const task = await largeTask(app, sandbox.work, name, FILES)
  await page.reload()
  await showTab(page, '计划任务')
  await waitRowStatus(page, name, '待执行')
  if (drawer) {
    await taskRow(page, name).getByRole('button', { name: '详情', exact: true }).click()
    await page.locator('.task-drawer').getByText(`任务详情：${name}`, { exact: true }).waitFor()
  }
  await page.evaluate(() => {
    window.__speed.longTasks.length = 0
    window.__speed.clicks.length = 0
    window.__speed.inputs.length = 0
  })
  const started = Date.now()
  await app.call('RunTaskNow', task.id)
  const refresh = page.locator('#pane-tasks .refresh')
  while ((await storedTask(app, task.id)).status !== 'done') {
    await refresh.click({ force: true, noWaitAfter: true })
    await page.waitForTimeout(400)
    if (Date.now() - started > 300000) throw new Error('the run did not end within 5 minutes')
  }
  const runMs = Date.now() - started
  await page.waitForTimeout(500)
  const seen = await page.evaluate(() => window.__speed)
  const figures = {
    scenario: drawer ? 'drawer open (live log)' : 'task list',
    files: FILES,
    runMs,
    longTasks: summary(seen.longTasks),
    longTasksOver100ms: seen.longTasks.filter((d) => d > 100).length,
    clicks: seen.clicks.length,
    clickInputToPaintOver16ms: summary(seen.inputs),
    clickToAnswer: summary(seen.clicks.map((c) => c.answerMs)),
    clickToListPaint: summary(seen.clicks.map((c) => c.ms)),
  }
  t.diagnostic(JSON.stringify(figures))
  console.log(`speed ${JSON.stringify(figures)}`)
  assert.ok(seen.clicks.length > 0, 'at least one click was measured')
  return figures
}

test('the page keeps responding while 20,000 small files stream their events', async (t) => {
  const s = await startSession(t, { open: false })
  await s.context.addInitScript(instrument)
  await s.open()
  const list = await measureRun(t, s, { drawer: false })
  const withDrawer = await measureRun(t, s, { drawer: true })
  mkdirSync(SCREENSHOTS, { recursive: true })
  writeFileSync(join(SCREENSHOTS, 'speed.json'), JSON.stringify([list, withDrawer], null, 2) + '\n')
})
