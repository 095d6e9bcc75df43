// The bridge as the page uses it. The token travels only in the page's request header, never
// in a cookie: browsers send a cookie of 127.0.0.1 to every port of the host, so any other
// local server would receive it. A reload of the page, whose address no longer holds the
// token, keeps calls and the event stream working, and a broken stream comes back with a
// reload of the list.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { largeTask } from '../lib/tasks.mjs'
import { clickBoxButton, rowPercent, showTab, until, waitBox, waitRowStatus } from '../lib/ui.mjs'

after(closeBrowser)

/** A server on another loopback port that records the headers of every request it gets. */
async function otherLocalServer(t) {
  const seen = []
  const server = createServer((req, res) => {
    seen.push({ url: req.url, headers: req.headers, raw: req.rawHeaders.join('\n') })
    res.writeHead(200, { 'Content-Type': 'text/plain' })
    res.end('ok')
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  t.after(() => {
    server.closeAllConnections()
    return new Promise((resolve) => server.close(resolve))
  })
  return { origin: `http://127.0.0.1:${server.address().port}`, seen }
}

/** Records the page's requests to the program's /api/ from the start. */
function recordApiRequests(context, app) {
  const requests = []
  context.on('request', (r) => {
    const url = new URL(r.url())
    if (url.origin === app.origin && url.pathname.startsWith('/api/')) requests.push(r)
  })
  return requests
}

/** The number of records the drawer's live log shows. */
const liveRecords = async (drawer) =>
  Number((await drawer.locator('.live-log').getAttribute('data-records', { timeout: 100 }).catch(() => null)) ?? 0)

const pathsOf = (requests) => requests.map((r) => new URL(r.url()).pathname)

/** Every request carried the token in its header, and none a cookie. */
async function assertTokenInHeaderOnly(requests, app) {
  for (const r of requests) {
    const headers = await r.allHeaders()
    assert.equal(headers['x-velmorin-token'], app.token, `${r.url()} carries the token`)
    assert.equal(headers.cookie, undefined, `${r.url()} carries no cookie`)
  }
}

test('no cookie carries the token: another local server receives neither cookie nor token', async (t) => {
  const s = await startSession(t, { open: false })
  const { app, context } = s
  const other = await otherLocalServer(t)
  const requests = recordApiRequests(context, app)
  const page = await s.open()
  await showTab(page, '计划任务')
  await page.locator('#pane-tasks').getByRole('button', { name: '刷新', exact: true }).click()

  // The address no longer shows the token, and nothing was stored as a cookie.
  assert.equal(page.url(), `${app.origin}/`)
  assert.deepEqual(await context.cookies(), [])
  assert.equal(await page.evaluate(() => document.cookie), '')

  // A request from the page to the other server, with whatever credentials a browser would
  // send, and a visit to it in another tab.
  await page.evaluate((url) => fetch(url, { credentials: 'include', mode: 'no-cors' }), `${other.origin}/from-page`)
  const visit = await context.newPage()
  await visit.goto(`${other.origin}/visited`)
  await visit.close()
  // The browser may ask the visited server for its icon as well; every request counts.
  const asked = other.seen.map((r) => r.url)
  assert.ok(asked.includes('/from-page') && asked.includes('/visited'), `asked for ${asked.join(', ')}`)
  for (const r of other.seen) {
    assert.equal(r.headers.cookie, undefined, `${r.url} came without a cookie`)
    assert.ok(!r.raw.includes(app.token), `${r.url} came without the token`)
  }

  // The page's own requests: the event stream and the list's reloads among them.
  await until(() => pathsOf(requests).includes('/api/call/ListTaskRows'), { what: 'a reload of the list' })
  assert.ok(pathsOf(requests).includes('/api/events'))
  assert.ok(!pathsOf(requests).includes('/api/call/ListTasks'), 'the list reloads rows, not whole tasks')
  await assertTokenInHeaderOnly(requests, app)
})

test('after a reload without the token in its address, calls and events still work', async (t) => {
  const s = await startSession(t, { open: false })
  const { app, context, sandbox } = s
  const requests = recordApiRequests(context, app)
  const page = await s.open()
  assert.equal(page.url(), `${app.origin}/`)
  await page.reload()
  await page.getByText('Velmorin 文件复制助手').first().waitFor()
  assert.equal(page.url(), `${app.origin}/`)
  assert.deepEqual(await context.cookies(), [])

  const name = '重新载入后'
  const task = await largeTask(app, sandbox.work, name)
  await showTab(page, '计划任务')
  let row = await waitRowStatus(page, name, '待执行')
  // The drawer's live log, loaded before the run, can only be fed by the event stream.
  await row.getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('无实时数据（任务未在执行中）', { exact: true }).waitFor()
  await app.call('RunTaskNow', task.id)
  await until(() => liveRecords(drawer), { what: 'file events in the live log' })
  const progress = drawer.locator('.el-descriptions__cell').filter({ hasText: /^\d+%（/ }).first()
  await until(async () => /^([1-9]|[1-9]\d)%（/.test(await progress.textContent()), { every: 20, what: 'the progress to move' })
  await until(async () => (await progress.textContent()).startsWith(`100%（${task.count}/${task.count} 个文件`), {
    timeout: 180000,
    what: 'the run to finish',
  })
  await drawer.locator('.el-drawer__close-btn').click()
  row = await waitRowStatus(page, name, '已完成')
  assert.equal(await rowPercent(row), '100%')

  // The list's answer counts the done keys instead of carrying them.
  const answer = await page.waitForResponse((r) => r.url().endsWith('/api/call/ListTaskRows'))
  const listed = (await answer.json()).result.find((x) => x.id === task.id)
  assert.equal(listed.doneCount, task.count)
  assert.ok(!('doneKeys' in listed))

  // A command from the row.
  await row.getByRole('button', { name: '删除', exact: true }).click()
  await clickBoxButton(await waitBox(page, '删除确认'), '确定')
  await row.waitFor({ state: 'detached' })
  assert.deepEqual(await app.call('ListTasks'), [])
  await assertTokenInHeaderOnly(requests, app)
})

// Installed before the page's scripts: lets the test break the page's event stream, and notes
// when each stream opened and when each reload of the list was asked for.
function breakableEvents() {
  const realFetch = window.fetch
  const seen = { opened: [], reloads: [], breakStream: () => {} }
  window.__events = seen
  window.fetch = (input, init = {}) => {
    const url = String(input instanceof Request ? input.url : input)
    if (url.endsWith('/api/events')) {
      const abort = new AbortController()
      seen.breakStream = () => abort.abort()
      const answer = realFetch(input, { ...init, signal: abort.signal })
      answer.then((res) => res.ok && seen.opened.push(performance.now()), () => {})
      return answer
    }
    if (url.endsWith('/api/call/ListTaskRows')) seen.reloads.push(performance.now())
    return realFetch(input, init)
  }
}

test('a broken event stream comes back and the list is reloaded at once', async (t) => {
  const s = await startSession(t, { open: false })
  const { app, sandbox } = s
  await s.context.addInitScript(breakableEvents)
  const page = await s.open()
  await showTab(page, '计划任务')

  // The list reloads every 3 s anyway; a reload that follows each return of the stream within
  // 100 ms, three times over, is the page's doing.
  for (let i = 0; i < 3; i++) {
    const opened = await page.evaluate(() => window.__events.opened.length)
    await page.evaluate(() => window.__events.breakStream())
    await until(() => page.evaluate((n) => window.__events.opened.length > n, opened), { what: 'the stream to come back' })
    const gap = await until(
      () =>
        page.evaluate(() => {
          const at = window.__events.opened.at(-1)
          const next = window.__events.reloads.find((x) => x >= at)
          return next === undefined ? null : { ms: next - at }
        }),
      { what: 'a reload after the stream came back' },
    )
    assert.ok(gap.ms < 100, `reloaded ${Math.round(gap.ms)} ms after the stream came back`)
  }

  // Events flow on the stream that came back.
  const name = '断流之后'
  const task = await largeTask(app, sandbox.work, name, 3000)
  const row = await waitRowStatus(page, name, '待执行')
  await row.getByRole('button', { name: '详情', exact: true }).click()
  const drawer = page.locator('.task-drawer')
  await drawer.getByText('无实时数据（任务未在执行中）', { exact: true }).waitFor()
  // A short run may be over, and its log cleared, between two looks at the drawer: every
  // drawing of the log is watched instead.
  await page.evaluate(() => {
    window.__liveMost = 0
    new MutationObserver(() => {
      const n = Number(document.querySelector('.task-drawer .live-log')?.getAttribute('data-records') ?? 0)
      window.__liveMost = Math.max(window.__liveMost, n)
    }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-records'] })
  })
  await app.call('RunTaskNow', task.id)
  await until(() => page.evaluate(() => window.__liveMost > 0), { what: 'file events in the live log' })
})

/**
 * Counts the turns of the page's event loop (a timer that sets itself again) and notes the
 * turn in which each message of the event stream was read.
 */
function countTurns() {
  window.__turns = { now: 0, messages: [] }
  const tick = () => {
    window.__turns.now++
    setTimeout(tick, 0)
  }
  setTimeout(tick, 0)
  const parse = JSON.parse
  JSON.parse = function (text, reviver) {
    const value = parse.call(this, text, reviver)
    if (Array.isArray(value) && value[0]?.[0] === 'task:progress') window.__turns.messages.push(window.__turns.now)
    return value
  }
}

test('a backlog on the event stream is read over several turns of the page, not in one long task', async (t) => {
  const s = await startSession(t, { open: false })
  // The page fell behind: 10 MB of progress events wait at once (a page starved of CPU during
  // a run of a million files finds the same).
  const messages = 200
  const batch = Array.from({ length: 500 }, (_, i) => [
    'task:progress',
    { taskId: 'nobody', filesDone: i, filesTotal: 500, bytesDone: i, bytesTotal: 500, speedBps: 0, currentFile: `d/f${i}.txt` },
  ])
  const body = `data: ${JSON.stringify(batch)}\n\n`.repeat(messages)
  let served = false
  await s.context.route('**/api/events', (route) => {
    if (served) return route.continue()
    served = true
    return route.fulfill({ status: 200, headers: { 'Content-Type': 'text/event-stream' }, body })
  })
  await s.context.addInitScript(countTurns)
  const page = await s.open()
  await until(() => page.evaluate((n) => window.__turns.messages.length >= n, messages), { what: 'every message read' })
  const turns = new Set(await page.evaluate(() => window.__turns.messages))
  assert.ok(turns.size >= 4, `${messages} messages read in ${turns.size} turns of the page`)
})
