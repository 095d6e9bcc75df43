// The task store against a scripted backend: what a reload keeps and replaces, what a
// progress or status event changes, what the stream's loss and return do, and the commands'
// waits and failures.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import { isReactive, nextTick, reactive, watchEffect } from 'vue'
import { loadPageModule } from './load_ts.mjs'

const { createTaskStore, LOST_AFTER_MS, RELOAD_MS } = await loadPageModule('tasks/taskStore')
const { texts } = await loadPageModule('texts')

const MiB = 1024 * 1024

function row(id, extra = {}) {
  return {
    id,
    name: `任务 ${id}`,
    type: 'folder',
    sourceDir: `/src/${id}`,
    targetDir: `/dst/${id}`,
    items: null,
    options: { mode: 'overwrite', excludeExt: '', includeExt: '' },
    scheduleAt: null,
    shutdownAfter: false,
    status: 'pending',
    doneCount: 0,
    skippedKeys: null,
    failedKeys: null,
    stats: { filesDone: 0, filesTotal: 10, bytesDone: 0, bytesTotal: 10 * MiB },
    lastError: '',
    createdAt: '2026-01-01T00:00:00Z',
    updatedAt: '2026-01-01T00:00:00Z',
    ...extra,
  }
}

// The page around the store: a backend whose stored rows the test edits, events it emits,
// frames and timers it runs when it chooses, and what the user was told.
function fakePage(stored) {
  const page = {
    stored,
    calls: [],
    told: [],
    // Method name → answer, or a function of the arguments (it may throw or return a promise).
    answers: {},
    handlers: new Map(),
    reconnects: new Set(),
    connections: new Set(),
    frames: new Map(),
    timers: new Map(),
    clock: 0,
    reminder: true,
    emit(name, payload) {
      for (const h of page.handlers.get(name) ?? []) h(payload)
    },
    drawFrame() {
      const due = [...page.frames.values()]
      page.frames.clear()
      for (const fn of due) fn()
    },
    fire(kind) {
      for (const [id, t] of [...page.timers]) {
        if (t.kind !== kind) continue
        if (kind === 'after') page.timers.delete(id)
        t.fn()
      }
    },
    timersOf: (kind) => [...page.timers.values()].filter((t) => t.kind === kind),
    reloads: () => page.calls.filter(([m]) => m === 'ListTaskRows').length,
  }
  let next = 1
  const keep = (set, h) => (set.add(h), () => set.delete(h))
  page.deps = {
    async call(method, ...args) {
      page.calls.push([method, ...args])
      const answer = page.answers[method]
      if (typeof answer === 'function') return answer(...args)
      if (answer !== undefined) return answer
      if (method === 'ListTaskRows') return structuredClone(page.stored)
      return null
    },
    on(name, handler) {
      if (!page.handlers.has(name)) page.handlers.set(name, new Set())
      return keep(page.handlers.get(name), handler)
    },
    onReconnect: (h) => keep(page.reconnects, h),
    onConnection: (h) => keep(page.connections, h),
    tell: { failure: (e) => page.told.push(['failure', e.message]), success: (text) => page.told.push(['success', text]) },
    keepShutdownReminder: async () => page.reminder,
    frame: (fn) => (page.frames.set(next, fn), next++),
    cancelFrame: (id) => page.frames.delete(id),
    after: (ms, fn) => (page.timers.set(next, { kind: 'after', ms, fn }), next++),
    cancelAfter: (id) => page.timers.delete(id),
    every: (ms, fn) => (page.timers.set(next, { kind: 'every', ms, fn }), next++),
    cancelEvery: (id) => page.timers.delete(id),
    now: () => page.clock,
  }
  return page
}

// Lets every answer already given reach the store.
const settle = () => new Promise((resolve) => setImmediate(resolve))

async function started(stored) {
  const page = fakePage(stored)
  const store = createTaskStore(page.deps)
  store.start()
  await settle()
  return { page, store }
}

const progress = (taskId, bytesDone, extra = {}) => ({
  taskId,
  filesDone: 1,
  filesTotal: 10,
  bytesDone,
  bytesTotal: 10 * MiB,
  currentFile: `f${bytesDone}`,
  speedBps: 0,
  ...extra,
})

test('a reload keeps the record of every unchanged task and replaces only the changed one', async (t) => {
  // Each change is one a row shows; a reload that carries it must draw that row again.
  const changes = {
    status: (r) => (r.status = 'paused'),
    name: (r) => (r.name = '改名'),
    'schedule moment': (r) => (r.scheduleAt = '2027-01-01T00:00:00Z'),
    'repeat rule': (r) => (r.repeat = { every: 'day', at: '02:00' }),
    'shutdown box': (r) => (r.shutdownAfter = true),
    'last error': (r) => (r.lastError = '磁盘已满'),
    'filtered out': (r) => (r.filteredOut = 3),
    'done count': (r) => (r.doneCount = 4),
    'a skipped key': (r) => (r.skippedKeys = ['a.txt']),
    'a failed key': (r) => (r.failedKeys = { 'b.txt': '拒绝访问' }),
    'files done': (r) => (r.stats.filesDone = 5),
    'bytes total': (r) => (r.stats.bytesTotal = 1),
    'updated moment': (r) => (r.updatedAt = '2026-01-02T00:00:00Z'),
  }
  for (const [what, change] of Object.entries(changes)) {
    await t.test(what, async () => {
      const { page, store } = await started([row('a'), row('b'), row('c')])
      const before = store.tasks.value
      assert.equal(before.length, 3)
      change(page.stored[1])
      await store.reload()
      const after = store.tasks.value
      assert.notEqual(after, before, 'the list itself is new, so that the rows are looked at')
      assert.equal(after[0], before[0])
      assert.notEqual(after[1], before[1])
      assert.equal(after[2], before[2])
      assert.equal(store.taskById('b'), after[1])
      // Only the counters are reactive; the record, with its key lists, is not walked even
      // where the page keeps it in reactive state (a dialog's task).
      assert.ok(isReactive(after[1].stats))
      assert.equal(reactive({ task: after[1] }).task, after[1])
    })
  }

  await t.test('a task gone and a task added', async () => {
    const { page, store } = await started([row('a'), row('b')])
    const a = store.taskById('a')
    page.stored = [row('a'), row('n')]
    await store.reload()
    assert.equal(store.taskById('a'), a)
    assert.equal(store.taskById('b'), undefined)
    assert.deepEqual(store.tasks.value.map((r) => r.id), ['a', 'n'])
  })
})

test('an unchanged reload shows the same records, a failed one keeps the list, an older answer never wins', async () => {
  const { page, store } = await started([row('a'), row('b')])
  const shown = store.tasks.value
  await store.reload()
  assert.deepEqual(store.tasks.value, shown)
  assert.ok(store.tasks.value.every((r, i) => r === shown[i]))

  page.answers.ListTaskRows = () => Promise.reject(new Error('后端无法连接'))
  await store.reload()
  assert.ok(store.tasks.value.every((r, i) => r === shown[i]))
  assert.deepEqual(page.told, [], 'a failed reload is not told')

  // Two reloads overlap; the first one asked answers last, with a state that has passed.
  const answers = []
  page.answers.ListTaskRows = () => new Promise((resolve) => answers.push(resolve))
  const first = store.reload()
  const second = store.reload()
  await settle()
  answers[1]([row('a', { status: 'done' })])
  await second
  answers[0]([row('a', { status: 'running' }), row('b')])
  await first
  assert.deepEqual(store.tasks.value.map((r) => [r.id, r.status]), [['a', 'done']])
  assert.equal(store.taskById('b'), undefined)
})

test('progress events change the counters of their own task alone, once per frame', async () => {
  const { page, store } = await started([row('a', { status: 'running' }), row('b', { status: 'running' })])
  const [a, b] = store.tasks.value
  const reads = { a: 0, b: 0 }
  // What a progress bar reads of its task, drawn as the page draws: once per turn.
  watchEffect(() => void (a.stats.bytesDone, a.stats.currentFile, reads.a++))
  watchEffect(() => void (b.stats.bytesDone, b.stats.currentFile, reads.b++))

  page.emit('task:progress', progress('a', 1 * MiB))
  page.emit('task:progress', progress('a', 2 * MiB))
  page.emit('task:progress', progress('gone', 3 * MiB))
  assert.equal(a.stats.bytesDone, 0, 'nothing is drawn before the frame')
  assert.equal(page.frames.size, 1, 'one frame asked for the whole batch')
  page.drawFrame()
  await nextTick()
  assert.equal(a.stats.bytesDone, 2 * MiB, 'the newest of the batch is shown')
  assert.equal(a.stats.currentFile, 'f2097152')
  assert.deepEqual(reads, { a: 2, b: 1 }, 'only the task that moved is read again, and once')
  assert.equal(store.tasks.value[0], a, 'a progress event replaces no record')

  // The speed comes from the records' own times once they span a second.
  assert.equal(a.stats.speedBps, null)
  page.clock = 1000
  page.emit('task:progress', progress('a', 6 * MiB))
  page.drawFrame()
  assert.equal(a.stats.speedBps, 5 * MiB)
  assert.equal(a.stats.secondsLeft, 0.8)

  // A reload that finds the running task changed keeps its speed on the new record.
  page.stored[0].stats.bytesDone = 6 * MiB
  await store.reload()
  const fresh = store.taskById('a')
  assert.notEqual(fresh, a)
  assert.equal(fresh.stats.speedBps, 5 * MiB)
  assert.equal(fresh.stats.bytesDone, 6 * MiB)
  page.emit('task:progress', progress('a', 7 * MiB))
  page.drawFrame()
  assert.equal(fresh.stats.bytesDone, 7 * MiB, 'progress finds the record the reload put in place')
})

test('a status event ends the shown speed, tells its listeners, reloads, and tells an end with the new record', async (t) => {
  const cases = [
    { status: 'done', ends: true },
    { status: 'failed', ends: true },
    { status: 'paused', ends: false },
    { status: 'running', ends: false },
  ]
  for (const { status, ends } of cases) {
    await t.test(status, async () => {
      const { page, store } = await started([row('a', { status: 'running' })])
      page.clock = 0
      page.emit('task:progress', progress('a', 0))
      page.clock = 2000
      page.emit('task:progress', progress('a', 4 * MiB))
      page.drawFrame()
      const running = store.taskById('a')
      assert.ok(running.stats.speedBps > 0)

      const heard = []
      store.onStatus((p) => heard.push(['status', p.status, page.reloads()]))
      store.onTaskEnd((p, task) => heard.push(['end', p.status, task]))
      const reloadsBefore = page.reloads()
      page.stored[0].status = status
      page.emit('task:status', { taskId: 'a', status, error: '' })
      assert.deepEqual(
        { speedBps: running.stats.speedBps, secondsLeft: running.stats.secondsLeft, currentFile: running.stats.currentFile },
        { speedBps: null, secondsLeft: null, currentFile: '' },
      )
      await settle()
      assert.equal(page.reloads(), reloadsBefore + 1)
      assert.deepEqual(heard[0], ['status', status, reloadsBefore], 'listeners hear it before the reload')
      if (ends) {
        assert.equal(heard.length, 2)
        assert.equal(heard[1][2], store.taskById('a'))
        assert.equal(heard[1][2].status, status, 'the end is told with the reloaded record')
      } else {
        assert.equal(heard.length, 1)
      }
      // The next run is measured from its own start.
      page.clock = 2200
      page.emit('task:progress', progress('a', 5 * MiB))
      page.drawFrame()
      assert.equal(store.taskById('a').stats.speedBps, null)
    })
  }
})

test('the stream: a return reloads, a loss is said only after a moment without a stream', async () => {
  const { page, store } = await started([row('a')])
  const reloads = page.reloads()
  for (const h of page.reconnects) h()
  await settle()
  assert.equal(page.reloads(), reloads + 1)

  const tell = (up) => page.connections.forEach((h) => h(up))
  tell(false)
  assert.equal(store.connectionLost.value, false)
  assert.deepEqual(page.timersOf('after').map((x) => x.ms), [LOST_AFTER_MS])
  // Back before the moment passed: nothing is said.
  tell(true)
  assert.equal(page.timersOf('after').length, 0)
  tell(false)
  page.fire('after')
  assert.equal(store.connectionLost.value, true)
  tell(true)
  assert.equal(store.connectionLost.value, false)
})

test('the periodic reload runs until the store stops, and a stopped store hears nothing', async () => {
  const { page, store } = await started([row('a', { status: 'running' })])
  assert.deepEqual(page.timersOf('every').map((x) => x.ms), [RELOAD_MS])
  const reloads = page.reloads()
  page.fire('every')
  await settle()
  assert.equal(page.reloads(), reloads + 1)

  page.emit('task:progress', progress('a', MiB))
  store.stop()
  assert.equal(page.frames.size, 0, 'a frame asked for is given back')
  assert.equal(page.timers.size, 0)
  assert.equal([...page.handlers.values()].reduce((n, s) => n + s.size, 0), 0)
  assert.equal(page.reconnects.size + page.connections.size, 0)
})

test('a pause or cancel makes its row wait until a reload shows the run stopped; a refused one ends the wait', async (t) => {
  const cases = [
    { method: 'PauseTask', waits: 'pausing', refused: false },
    { method: 'CancelTask', waits: 'cancelling', refused: false },
    { method: 'PauseTask', waits: 'pausing', refused: true },
  ]
  for (const { method, waits, refused } of cases) {
    await t.test(`${method}${refused ? ' refused' : ''}`, async () => {
      const { page, store } = await started([row('a', { status: 'running' })])
      let answer
      page.answers[method] = () => new Promise((resolve, reject) => (answer = { resolve, reject }))
      const sent = store.command(method, store.taskById('a'))
      assert.equal(store.stoppingOf('a'), waits, 'the row waits from the click on')
      if (refused) {
        answer.reject(new Error('任务未在执行'))
        await sent
        assert.equal(store.stoppingOf('a'), undefined)
        assert.deepEqual(page.told, [['failure', '任务未在执行']])
        return
      }
      answer.resolve(null)
      await sent
      await store.reload()
      assert.equal(store.stoppingOf('a'), waits, 'still running: still waiting')
      page.stored[0].status = method === 'PauseTask' ? 'paused' : 'pending'
      await store.reload()
      assert.equal(store.stoppingOf('a'), undefined)
    })
  }
})

test('commands on several tasks: each its own, failures told one by one, one reload at the end', async () => {
  const { page, store } = await started([
    row('run', { status: 'running' }),
    row('idle'),
    row('stuck', { status: 'running' }),
  ])
  page.answers.PauseTask = (id) => {
    // Both rows wait before the first answer comes.
    assert.equal(store.stoppingOf('run'), 'pausing')
    assert.equal(store.stoppingOf('stuck'), 'pausing')
    if (id === 'stuck') throw new Error('无法暂停')
    return null
  }
  page.calls.length = 0
  await store.commandEach(store.tasks.value, (t) => (t.status === 'running' ? 'PauseTask' : null))
  assert.deepEqual(page.calls, [['PauseTask', 'run'], ['PauseTask', 'stuck'], ['ListTaskRows']])
  assert.deepEqual(page.told, [['failure', '无法暂停']])
  assert.equal(store.stoppingOf('stuck'), undefined)
  assert.equal(store.stoppingOf('run'), 'pausing')

  // A command that is not a stop reloads once it is done; a refused one does not.
  page.calls.length = 0
  await store.command('RunTaskNow', store.taskById('idle'))
  page.answers.DeleteTask = () => Promise.reject(new Error('任务正在执行'))
  await store.command('DeleteTask', store.taskById('run'))
  assert.deepEqual(page.calls, [['RunTaskNow', 'idle'], ['ListTaskRows'], ['DeleteTask', 'run']])
})

test('the shutdown box shows the click at once and goes back when the reminder is declined', async (t) => {
  const cases = [
    { on: true, othersUnfinished: true, keep: false, calls: [true, false], shown: false },
    { on: true, othersUnfinished: true, keep: true, calls: [true], shown: true },
    { on: true, othersUnfinished: false, keep: false, calls: [true], shown: true },
    { on: false, othersUnfinished: true, keep: false, calls: [false], shown: false },
  ]
  for (const c of cases) {
    await t.test(JSON.stringify(c), async () => {
      const { page, store } = await started([row('a', { shutdownAfter: !c.on })])
      page.reminder = c.keep
      page.answers.SetShutdownAfter = () => c.othersUnfinished
      const task = store.taskById('a')
      let drawn = 0
      watchEffect(() => void (store.tasks.value, drawn++), { flush: 'sync' })
      const setting = store.setShutdownAfter(task, c.on)
      assert.equal(task.shutdownAfter, c.on)
      assert.ok(drawn >= 2, 'the list is told of the click')
      await setting
      assert.deepEqual(page.calls.filter(([m]) => m === 'SetShutdownAfter').map(([, , on]) => on), c.calls)
      assert.equal(task.shutdownAfter, c.shown)
    })
  }
})

test('scheduling: a moment ends a repeat first; a refusal is told, reloaded and leaves the dialog open', async (t) => {
  const cases = [
    { name: 'a moment for a repeating task', repeat: { every: 'day', at: '02:00' }, plan: { at: '2027-01-01T00:00:00Z' },
      calls: [['SetTaskRepeat', 'a', null], ['ScheduleTask', 'a', '2027-01-01T00:00:00Z']], told: texts.scheduleSet },
    { name: 'no moment', plan: { at: '' }, calls: [['ScheduleTask', 'a', '']], told: texts.scheduleCleared },
    { name: 'a rule', plan: { rule: { every: 'hours', hours: 6 } }, calls: [['SetTaskRepeat', 'a', { every: 'hours', hours: 6 }]], told: texts.scheduleSet },
    { name: 'a refused rule', plan: { rule: { every: 'week', at: '02:00', weekdays: [] } }, refused: '请选择星期',
      calls: [['SetTaskRepeat', 'a', { every: 'week', at: '02:00', weekdays: [] }]] },
  ]
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, store } = await started([row('a', c.repeat ? { repeat: c.repeat } : {})])
      if (c.refused) page.answers.SetTaskRepeat = () => Promise.reject(new Error(c.refused))
      page.calls.length = 0
      const stored = await store.schedule(store.taskById('a'), c.plan)
      await settle()
      assert.equal(stored, !c.refused)
      assert.deepEqual(page.calls, [...c.calls, ['ListTaskRows']])
      assert.deepEqual(page.told, [c.refused ? ['failure', c.refused] : ['success', c.told]])
    })
  }
})
