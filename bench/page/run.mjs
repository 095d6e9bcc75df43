// bench_page: the task list in Chromium against the real program with a store of 10 and of
// 1,000 tasks. It prints, last:
//   page_ready_ms_10_tasks, page_ready_ms_1000_tasks: from the start of the page's load to
//     its first task row drawn (the frame after the row is in the document), median of runs
//     that alternate between the two stores;
//   page_reload_longtask_ms_1000_tasks: the longest task of the page while the list of
//     1,000 tasks is shown and reloaded (three periodic reloads and three clicks on 刷新),
//     median over the runs.
// VELMORIN_BIN names the program; VELMORIN_PAGE_RUNS the runs per store (5 when unset).
import { makeSandbox, removeSandbox, startApp } from '../../e2e/lib/app.mjs'
import { launchBrowser, newContext, openPage } from '../../e2e/lib/browser.mjs'
import { writeStoredTasks } from '../../e2e/lib/tasks.mjs'

const RUNS = Number(process.env.VELMORIN_PAGE_RUNS ?? 5)

// Installed before the page's scripts: when the first row was drawn, and the long tasks.
function instrument() {
  window.__firstRow = 0
  window.__longTasks = []
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longTasks.push(e.duration)
  }).observe({ type: 'longtask', buffered: true })
  const seen = new MutationObserver(() => {
    if (window.__firstRow || !document.querySelector('#pane-tasks tr.task-row')) return
    seen.disconnect()
    requestAnimationFrame(() => (window.__firstRow = performance.now()))
  })
  seen.observe(document, { subtree: true, childList: true })
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

async function once(browser, count, measureReloads) {
  const box = makeSandbox()
  let app = null
  const context = await newContext(browser)
  try {
    writeStoredTasks(box, count)
    app = await startApp(box)
    await context.addInitScript(instrument)
    const page = await openPage(context, app)
    await page.waitForFunction(() => window.__firstRow > 0, null, { timeout: 60000 })
    const ready = await page.evaluate(() => window.__firstRow)
    if (!measureReloads) return { ready }
    await page.getByRole('tab', { name: '计划任务', exact: true }).click()
    await sleep(1000)
    await page.evaluate(() => (window.__longTasks.length = 0))
    const refresh = page.locator('#pane-tasks .refresh')
    for (let i = 0; i < 3; i++) {
      await refresh.click()
      await sleep(1000)
    }
    await sleep(9500)
    const longest = await page.evaluate(() => Math.max(0, ...window.__longTasks))
    return { ready, longest }
  } finally {
    await context.close().catch(() => {})
    await app?.stop().catch(() => {})
    removeSandbox(box)
  }
}

const browser = await launchBrowser()
try {
  const ready = { 10: [], 1000: [] }
  const longest = []
  for (let run = 0; run < RUNS; run++) {
    const small = await once(browser, 10, false)
    ready[10].push(small.ready)
    const large = await once(browser, 1000, true)
    ready[1000].push(large.ready)
    longest.push(large.longest)
    console.log(`run ${run + 1}: ready 10 ${Math.round(small.ready)} ms, 1000 ${Math.round(large.ready)} ms; longest reload task ${Math.round(large.longest)} ms`)
  }
  console.log(`page_ready_ms_10_tasks: ${Math.round(median(ready[10]))}`)
  console.log(`page_ready_ms_1000_tasks: ${Math.round(median(ready[1000]))}`)
  console.log(`page_reload_longtask_ms_1000_tasks: ${Math.round(median(longest))}`)
} finally {
  await browser.close()
}
