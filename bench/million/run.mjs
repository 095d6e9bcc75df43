// bench_million: a folder task of 1,000,000 small files through the real program in browser
// mode, with the page open in Chromium. The program is stopped when about 40 % of the files
// are recorded and started again on the same data; the benchmark checks that the second
// run skips every file the first one recorded (none of their copies is written again). It
// prints, last, the run's time (both parts), its ratio to `cp -r` over the same tree, the
// program's peak resident memory and the longest task the page saw during the run.
//
// VELMORIN_MILLION_FILES sizes the tree (1,000,000 when unset); VELMORIN_BIN names the program.
import { spawnSync } from 'node:child_process'
import { mkdirSync, readFileSync, statSync, writeFileSync, utimesSync } from 'node:fs'
import { join } from 'node:path'
import { makeSandbox, startApp } from '../../e2e/lib/app.mjs'
import { launchBrowser, newContext, openPage } from '../../e2e/lib/browser.mjs'
import { savedTask } from '../../e2e/lib/tasks.mjs'

const FILES = Number(process.env.VELMORIN_MILLION_FILES ?? 1_000_000)
const PER_FOLDER = 1000
const STOP_AT = 0.4

function fail(what) {
  console.error(`bench_million: ${what}`)
  process.exit(1)
}

function log(text) {
  console.log(`[${new Date().toISOString().slice(11, 19)}] ${text}`)
}

function folderOf(i) {
  return `d${String(Math.floor(i / PER_FOLDER)).padStart(4, '0')}`
}

function fileOf(i) {
  return `f${String(i).padStart(7, '0')}.txt`
}

// Files of a few bytes, 1,000 to a folder, all with one modification time.
function writeTreeOf(root, count) {
  const when = new Date('2024-01-02T03:04:05Z')
  for (let i = 0; i < count; i++) {
    const dir = join(root, folderOf(i))
    if (i % PER_FOLDER === 0) mkdirSync(dir, { recursive: true })
    const path = join(dir, fileOf(i))
    writeFileSync(path, `${i}\n`)
    utimesSync(path, when, when)
  }
}

// Folders two levels down go side by side (see the copy benchmark's removeTree).
function removeTree(path) {
  spawnSync('sh', ['-c', 'find "$1" -mindepth 1 -maxdepth 1 -print0 | xargs -0 -r -P 8 -n 16 rm -rf; rm -rf "$1"', 'sh', path])
}

function seconds(fn) {
  spawnSync('sync')
  const t0 = process.hrtime.bigint()
  fn()
  return Number(process.hrtime.bigint() - t0) / 1e9
}

async function secondsAsync(fn) {
  spawnSync('sync')
  const t0 = process.hrtime.bigint()
  await fn()
  return Number(process.hrtime.bigint() - t0) / 1e9
}

// The program's peak resident memory in MiB, read while it runs.
function peakMiB(pid) {
  try {
    const m = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))
    return m ? Number(m[1]) / 1024 : 0
  } catch {
    return 0
  }
}

// Long tasks seen by the page, installed before its own scripts.
function instrument() {
  window.__longTasks = []
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push(entry.duration)
  }).observe({ type: 'longtask', buffered: true })
}

async function rowOf(app, id) {
  return (await app.call('ListTaskRows')).find((t) => t.id === id)
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// Watches the running task until `until` holds for its row; samples the program's memory and
// gives the longest page task seen meanwhile.
async function follow(app, page, id, until, timeoutS) {
  const started = Date.now()
  let peak = 0
  for (;;) {
    peak = Math.max(peak, peakMiB(app.child.pid))
    const row = await rowOf(app, id)
    if (until(row)) break
    if (row.status === 'failed') fail(`the run failed: ${row.lastError}`)
    if (Date.now() - started > timeoutS * 1000) fail(`the run did not get there within ${timeoutS} s`)
    await sleep(250)
  }
  peak = Math.max(peak, peakMiB(app.child.pid))
  const longTasks = await page.evaluate(() => window.__longTasks.splice(0))
  return { peak, longest: longTasks.length ? Math.max(...longTasks) : 0, over100: longTasks.filter((d) => d > 100).length }
}

async function main() {
  const box = makeSandbox()
  const src = join(box.work, 'src'), dst = join(box.work, 'dst'), byCp = join(box.work, 'cp')
  let browser = null
  try {
    const made = seconds(() => writeTreeOf(src, FILES))
    log(`${FILES} files written in ${made.toFixed(1)} s`)

    // cp over the same tree, before and after the program's run, so that both see a warm cache.
    const cpRuns = []
    const cpOnce = () => {
      removeTree(byCp)
      cpRuns.push(seconds(() => {
        const r = spawnSync('cp', ['-r', '--preserve=timestamps', src, byCp])
        if (r.status !== 0) fail('cp')
      }))
      removeTree(byCp)
      log(`cp: ${cpRuns.at(-1).toFixed(1)} s`)
    }
    cpOnce()

    browser = await launchBrowser()
    const context = await newContext(browser)
    await context.addInitScript(instrument)
    let app = await startApp(box)
    let page = await openPage(context, app)
    await page.getByText('计划任务', { exact: true }).first().click().catch(() => {})
    const task = await app.call('AddFolderTask', 'million', src, dst, { mode: 'overwrite', excludeExt: '', includeExt: '' })

    // First part: up to STOP_AT of the files, then a stop.
    // Only what the page does during the run counts, not its own loading.
    await page.evaluate(() => window.__longTasks.splice(0))
    let first
    const firstS = await secondsAsync(async () => {
      await app.call('RunTaskNow', task.id)
      first = await follow(app, page, task.id, (row) => row.doneCount >= FILES * STOP_AT || row.status === 'done', 3600)
    })
    await app.stop()
    const saved = savedTask(box, task.id)
    const recorded = saved?.doneKeys ?? []
    if (recorded.length === 0 || recorded.length >= FILES) fail(`the stop came at ${recorded.length} of ${FILES} files`)
    log(`stopped after ${firstS.toFixed(1)} s with ${recorded.length} files recorded`)
    // A file copied again would be a new file under the old name.
    const inodes = new Map()
    for (const key of recorded) inodes.set(key, statSync(join(dst, key)).ino)

    app = await startApp(box)
    await page.goto(app.url)
    await page.getByText('Velmorin 文件复制助手').first().waitFor()
    await page.evaluate(() => window.__longTasks.splice(0))
    let second
    const secondS = await secondsAsync(async () => {
      // The task may already be running again after the start, or wait to be resumed.
      const r = await app.api('RunTaskNow', task.id)
      if (r.status !== 200 && (await rowOf(app, task.id)).status !== 'running') await app.call('ResumeTask', task.id)
      second = await follow(app, page, task.id, (row) => row.status === 'done', 3600)
    })
    const row = await rowOf(app, task.id)
    if (row.doneCount !== FILES) fail(`${row.doneCount} of ${FILES} files done`)
    if (page.errors.length > 0) fail(`the page threw: ${page.errors.join('; ')}`)
    await app.stop()
    let copiedAgain = 0
    for (const [key, ino] of inodes) if (statSync(join(dst, key)).ino !== ino) copiedAgain++
    if (copiedAgain > 0) fail(`${copiedAgain} files recorded before the restart were copied again`)
    log(`resumed: ${inodes.size} recorded files skipped, the rest in ${secondS.toFixed(1)} s`)
    removeTree(dst)
    cpOnce()

    const runS = firstS + secondS
    const cpS = cpRuns.reduce((a, b) => a + b, 0) / cpRuns.length
    console.log(`million_run_s: ${runS.toFixed(1)}`)
    console.log(`million_vs_cp: ${(runS / cpS).toFixed(3)}`)
    console.log(`million_vs_cp_spread: ${(Math.abs(cpRuns[0] - cpRuns[1]) / cpS).toFixed(3)}`)
    console.log(`million_peak_mib: ${Math.max(first.peak, second.peak).toFixed(1)}`)
    console.log(`million_page_longtask_ms: ${Math.round(Math.max(first.longest, second.longest))}`)
  } finally {
    await browser?.close().catch(() => {})
    removeTree(box.root)
  }
}

await main()
