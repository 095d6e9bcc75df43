// bench_million: a folder task of 1,000,000 small files through the real program in browser
// mode, with the page open in Chromium. The program is stopped when about 40 % of the files
// are recorded and started again on the same data; the benchmark checks that the second
// run skips every file the first one recorded (none of their copies is written again). It
// prints, last, the run's time (both parts), its ratio to `cp -r` over the same tree, the
// program's peak resident memory and the longest task the page saw during the run.
//
// VELMORIN_MILLION_FILES sizes the tree (1,000,000 when unset); VELMORIN_BIN names the program.
// VELMORIN_MILLION_TRACE=1 prints what the page did beside its long tasks: its calls, the
// event messages it parsed, and Chromium's timeline of each task of 50 ms or more (wall time,
// the thread's own time, and what the task was made of).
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

// Long tasks seen by the page, installed before its own scripts. With VELMORIN_MILLION_TRACE
// set, the page also notes its calls (method, answer size, time) and every large JSON text it
// parses, so that each long task can be read beside what the page was doing.
function instrument(trace) {
  window.__longTasks = []
  window.__trace = []
  const now = () => Math.round(performance.now())
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      window.__longTasks.push({ start: entry.startTime, duration: entry.duration })
      if (trace) {
        const where = (entry.attribution ?? []).map((a) => `${a.name}/${a.containerType}/${a.containerSrc}`).join(',')
        window.__trace.push(`${Math.round(entry.startTime)} longtask ${Math.round(entry.duration)} ms ${where}`)
      }
    }
  }).observe({ type: 'longtask', buffered: true })
  if (!trace) return
  const fetchOf = window.fetch.bind(window)
  window.fetch = async (input, init) => {
    const url = String(input?.url ?? input)
    const t0 = now()
    const res = await fetchOf(input, init)
    if (!url.includes('/api/events')) {
      res.clone().text().then((text) => window.__trace.push(`${t0} call ${url.split('/').pop()} ${text.length} B in ${now() - t0} ms`))
    }
    return res
  }
  // How the event stream arrives: pieces read and their bytes.
  window.__reads = { count: 0, bytes: 0 }
  const read = ReadableStreamDefaultReader.prototype.read
  ReadableStreamDefaultReader.prototype.read = function () {
    return read.call(this).then((r) => {
      if (r.value) { window.__reads.count++; window.__reads.bytes += r.value.byteLength }
      return r
    })
  }
  window.__names = {}
  const parse = JSON.parse
  JSON.parse = function (text, reviver) {
    const t0 = performance.now()
    const value = parse.call(this, text, reviver)
    if (typeof text === 'string' && text.length > 20000) {
      if (Array.isArray(value)) for (const e of value) window.__names[e?.[0]] = (window.__names[e?.[0]] ?? 0) + 1
      window.__trace.push(`${Math.round(t0)} parse ${text.length} B in ${Math.round(performance.now() - t0)} ms${Array.isArray(value) ? ` (${value.length} items)` : ''}`)
    }
    return value
  }
}

const TRACE = Boolean(process.env.VELMORIN_MILLION_TRACE)

// The page's notes so far, printed and forgotten.
async function printTrace(page, what) {
  if (!TRACE) return
  console.log(`trace ${what}: page time now ${await page.evaluate(() => Math.round(performance.now()))}`)
  const reads = await page.evaluate(() => { const r = { ...window.__reads }; window.__reads = { count: 0, bytes: 0 }; return r })
  console.log(`trace ${what}: events ${JSON.stringify(await page.evaluate(() => window.__names))}`)
  console.log(`trace ${what}: ${reads.count} stream pieces read, ${reads.bytes} B`)
  const notes = await page.evaluate(() => window.__trace.splice(0))
  for (const note of notes) console.log(`trace ${what}: ${note}`)
}

async function rowOf(app, id) {
  return (await app.call('ListTaskRows')).find((t) => t.id === id)
}

// With VELMORIN_MILLION_TRACE, Chromium's own timeline of the page during a part: each task of
// the main thread that lasted 50 ms or more, and the events inside it summed by name.
async function startTimeline(browser, page) {
  if (TRACE) await browser.startTracing(page, { categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'disabled-by-default-v8.gc'] })
}

async function printTimeline(browser, what) {
  if (!TRACE) return
  const events = JSON.parse((await browser.stopTracing()).toString()).traceEvents
  const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
  const t0 = events.find((e) => e.ts > 0)?.ts ?? 0
  const onMain = events.filter((e) => main && e.pid === main.pid && e.tid === main.tid && e.ph === 'X')
  for (const e of onMain) {
    if (e.name !== 'RunTask' || (e.dur ?? 0) < 50000) continue
    // What the task was made of: the events inside it, by name, with their summed time.
    const inside = new Map()
    for (const c of onMain) {
      if (c === e || c.ts < e.ts || c.ts + (c.dur ?? 0) > e.ts + e.dur) continue
      const had = inside.get(c.name) ?? { ms: 0, n: 0 }
      inside.set(c.name, { ms: had.ms + (c.dur ?? 0) / 1000, n: had.n + 1 })
    }
    const top = [...inside].sort((a, b) => b[1].ms - a[1].ms).slice(0, 6).map(([k, v]) => `${k} ${Math.round(v.ms)} ms x${v.n}`)
    console.log(`timeline ${what}: +${Math.round((e.ts - t0) / 1000)} task ${Math.round(e.dur / 1000)} ms (thread ${Math.round((e.tdur ?? 0) / 1000)} ms): ${top.join(', ')}`)
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// Watches the running task until `until` holds for its row; samples the program's memory and
// gives the longest page task seen meanwhile.
async function follow(app, page, id, until, timeoutS, since) {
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
  // Only tasks that began during the part: an observer may report the page's own start late.
  const longTasks = (await page.evaluate(() => window.__longTasks.splice(0))).filter((t) => t.start >= since).map((t) => t.duration)
  await printTrace(page, 'run')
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
    await context.addInitScript(instrument, TRACE)
    let app = await startApp(box)
    let page = await openPage(context, app)
    await page.getByText('计划任务', { exact: true }).first().click().catch(() => {})
    const task = await app.call('AddFolderTask', 'million', src, dst, { mode: 'overwrite', excludeExt: '', includeExt: '' })

    // First part: up to STOP_AT of the files, then a stop.
    // Only what the page does during the run counts, not its own loading.
    await printTrace(page, 'loading')
    const firstSince = await page.evaluate(() => performance.now())
    await startTimeline(browser, page)
    let first
    const firstS = await secondsAsync(async () => {
      await app.call('RunTaskNow', task.id)
      first = await follow(app, page, task.id, (row) => row.doneCount >= FILES * STOP_AT || row.status === 'done', 3600, firstSince)
    })
    await printTimeline(browser, 'first')
    await app.stop()
    const saved = savedTask(box, task.id)
    const recorded = saved?.doneKeys ?? []
    if (recorded.length === 0 || recorded.length >= FILES) fail(`the stop came at ${recorded.length} of ${FILES} files`)
    log(`first part: longest page task ${Math.round(first.longest)} ms, ${first.over100} over 100 ms, peak ${first.peak.toFixed(1)} MiB`)
    log(`stopped after ${firstS.toFixed(1)} s with ${recorded.length} files recorded`)
    // A file copied again would be a new file under the old name.
    const inodes = new Map()
    for (const key of recorded) inodes.set(key, statSync(join(dst, key)).ino)

    app = await startApp(box)
    await page.goto(app.url)
    await page.getByText('Velmorin 文件复制助手').first().waitFor()
    await printTrace(page, 'reloading')
    const secondSince = await page.evaluate(() => performance.now())
    await startTimeline(browser, page)
    let second
    const secondS = await secondsAsync(async () => {
      // The task may already be running again after the start, or wait to be resumed.
      const r = await app.api('RunTaskNow', task.id)
      if (r.status !== 200 && (await rowOf(app, task.id)).status !== 'running') await app.call('ResumeTask', task.id)
      second = await follow(app, page, task.id, (row) => row.status === 'done', 3600, secondSince)
    })
    await printTimeline(browser, 'second')
    const row = await rowOf(app, task.id)
    if (row.doneCount !== FILES) fail(`${row.doneCount} of ${FILES} files done`)
    if (page.errors.length > 0) fail(`the page threw: ${page.errors.join('; ')}`)
    await app.stop()
    let copiedAgain = 0
    for (const [key, ino] of inodes) if (statSync(join(dst, key)).ino !== ino) copiedAgain++
    if (copiedAgain > 0) fail(`${copiedAgain} files recorded before the restart were copied again`)
    log(`second part: longest page task ${Math.round(second.longest)} ms, ${second.over100} over 100 ms, peak ${second.peak.toFixed(1)} MiB`)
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
