// The page's task state in one place: every listed task's record, the index that finds a
// record from an event, the reloads, the subscription to the backend's task events and the
// commands. Components read it and call it; none holds a copy of a task.
//
// Tasks can carry long key lists (the skipped ones; the done ones are only counted), so the
// records stay plain objects: only their counters are reactive, and only the progress bars and
// the drawer read them, so a progress event redraws those and leaves the table alone. A reload
// keeps the record of every task that did not change, so that only changed rows are drawn again.
import { markRaw, reactive, ref, shallowRef, triggerRef, type Ref, type ShallowRef } from 'vue'
import { RateMeter } from '../rate'
import { texts } from '../texts'
import type { Answer, Args, MethodName, TaskCommand } from '../methods'
import type { LiveStats, ProgressPayload, RepeatRule, StatusPayload, Task, TaskRow } from '../types'

/** How often the list is reloaded besides after each status change. */
export const RELOAD_MS = 3000
/** How long the stream may stay away before the page says the program is gone. */
export const LOST_AFTER_MS = 1000

/** What waits for a running task to stop: the row says so and keeps its commands disabled. */
export type Stopping = 'pausing' | 'cancelling'

/** How a task is scheduled: a repeating rule, or one moment as RFC 3339 text in UTC ("" for none). */
export type Plan = { rule: RepeatRule } | { at: string }

/** What the store needs of the page around it. */
export interface TaskStoreDeps {
  call<M extends MethodName>(method: M, ...args: Args<M>): Promise<Answer<M>>
  /** Subscribes to a backend event; returns the unsubscriber. */
  on(name: string, handler: (payload: any) => void): () => void
  /** Called each time the event stream comes back after a loss. */
  onReconnect(handler: () => void): () => void
  /** Called with true when the stream opens and false when it is lost. */
  onConnection(handler: (up: boolean) => void): () => void
  /** Tells the user a command's failure, or its success. */
  tell: { failure(e: unknown): void; success(text: string): void }
  /** Asks whether the shutdown stays on although other tasks are unfinished. */
  keepShutdownReminder(): Promise<boolean>
  /** Runs fn before the next frame is drawn; returns a number for cancelFrame. */
  frame(fn: () => void): number
  cancelFrame(id: number): void
  after(ms: number, fn: () => void): number
  cancelAfter(id: number): void
  every(ms: number, fn: () => void): number
  cancelEvery(id: number): void
  /** Milliseconds of a monotonic clock. */
  now(): number
}

export type StatusListener = (p: StatusPayload) => void
/** Told once the reload after a task's end shows it: the payload and the reloaded record. */
export type EndListener = (p: StatusPayload, task: TaskRow | undefined) => void

export interface TaskStore {
  /** Every listed task, in the backend's order. Replaced by each reload that changed anything. */
  readonly tasks: Readonly<ShallowRef<TaskRow[]>>
  /** Whether the event stream has been gone for a moment (the program quit or crashed). */
  readonly connectionLost: Readonly<Ref<boolean>>
  taskById(id: string): TaskRow | undefined
  stoppingOf(id: string): Stopping | undefined
  /** Reloads the list; a failed reload keeps the old one. */
  reload(): Promise<void>
  /** Runs one command on a task; a failure is told. */
  command(method: TaskCommand, task: TaskRow): Promise<void>
  /** Runs the command each task is given (none: skipped), one after another, then reloads. */
  commandEach(tasks: TaskRow[], pick: (t: TaskRow) => TaskCommand | null): Promise<void>
  setShutdownAfter(task: TaskRow, on: boolean): Promise<void>
  /** Whether the plan was stored; the list is reloaded either way. */
  schedule(task: TaskRow, plan: Plan): Promise<boolean>
  duplicate(task: TaskRow): Promise<void>
  openFolder(task: TaskRow, which: 'source' | 'target'): Promise<void>
  /** Status events as they come, after the store has taken them in. */
  onStatus(listener: StatusListener): () => void
  onTaskEnd(listener: EndListener): () => void
  /** Subscribes to the events and starts the periodic reload; stop undoes both. */
  start(): void
  stop(): void
}

// What a reload compares to tell a changed task from one that stayed as it was.
function signature(t: TaskRow): string {
  const s = t.stats
  return [
    t.updatedAt,
    t.status,
    t.name,
    t.scheduleAt,
    JSON.stringify(t.repeat ?? null),
    t.shutdownAfter,
    t.lastError,
    t.filteredOut ?? 0,
    t.doneCount,
    t.skippedKeys?.length ?? 0,
    Object.keys(t.failedKeys ?? {}).length,
    s?.filesDone,
    s?.filesTotal,
    s?.bytesDone,
    s?.bytesTotal,
  ].join('\u0000')
}

const emptyStats = () => ({ filesDone: 0, filesTotal: 0, bytesDone: 0, bytesTotal: 0 })
const liveOf = (s: LiveStats | null | undefined) =>
  s ? { speedBps: s.speedBps, secondsLeft: s.secondsLeft, currentFile: s.currentFile } : {}

const stopCommands: Partial<Record<TaskCommand, Stopping>> = { PauseTask: 'pausing', CancelTask: 'cancelling' }

export function createTaskStore(deps: TaskStoreDeps): TaskStore {
  const tasks = shallowRef<TaskRow[]>([])
  const connectionLost = ref(false)
  const stopping = reactive(new Map<string, Stopping>())
  const signatures = new WeakMap<TaskRow, string>()
  let byId = new Map<string, TaskRow>()

  // ---- reloads ---------------------------------------------------------------------------

  // Reloads overlap (the timer, status changes, the commands); an answer older than the one
  // already shown would bring back a state that has passed.
  let asked = 0
  let shownAnswer = 0

  async function reload() {
    const ask = ++asked
    let list: TaskRow[]
    try {
      // Rows, not whole tasks: the done keys of a long run would make every reload megabytes.
      list = (await deps.call('ListTaskRows')) ?? []
    } catch {
      return
    }
    if (ask < shownAnswer) return
    shownAnswer = ask
    const next = new Map<string, TaskRow>()
    for (let i = 0; i < list.length; i++) {
      const task = list[i]
      const sig = signature(task)
      const old = byId.get(task.id)
      if (old && signatures.get(old) === sig) {
        list[i] = old
      } else {
        // A running task's speed stays shown across the reload.
        task.stats = reactive({
          ...(task.status === 'running' ? liveOf(old?.stats) : {}),
          ...(task.stats ?? emptyStats()),
        })
        // Only the counters are reactive; a raw record keeps Vue from walking its key lists.
        markRaw(task)
        signatures.set(task, sig)
      }
      next.set(task.id, list[i])
    }
    byId = next
    tasks.value = list
    // A stopped run shows its new status now (also when its status event was lost).
    for (const id of [...stopping.keys()]) {
      if (next.get(id)?.status !== 'running') stopping.delete(id)
    }
  }

  // ---- progress --------------------------------------------------------------------------

  // Progress events come by the hundred in each batch; only the newest of each task is shown,
  // once per frame.
  const pendingProgress = new Map<string, ProgressPayload>()
  let progressFrame = 0
  // The speed of each running task, measured as its records arrive (not once per frame, which
  // a hidden page delays).
  const meters = new Map<string, RateMeter>()

  function onProgress(p: ProgressPayload) {
    let meter = meters.get(p.taskId)
    if (!meter) meters.set(p.taskId, (meter = new RateMeter()))
    meter.add(deps.now(), p.bytesDone)
    pendingProgress.set(p.taskId, p)
    progressFrame ||= deps.frame(showProgress)
  }

  function showProgress() {
    progressFrame = 0
    for (const p of pendingProgress.values()) {
      // Every listed task has a reactive stats record (see reload).
      const stats = byId.get(p.taskId)?.stats
      if (!stats) continue
      stats.filesDone = p.filesDone
      stats.filesTotal = p.filesTotal
      stats.bytesDone = p.bytesDone
      stats.bytesTotal = p.bytesTotal
      const meter = meters.get(p.taskId)
      stats.speedBps = meter?.bytesPerSecond() ?? null
      stats.secondsLeft = meter?.secondsLeft(p.bytesTotal) ?? null
      stats.currentFile = meter ? p.currentFile : ''
    }
    pendingProgress.clear()
  }

  // ---- status ----------------------------------------------------------------------------

  const statusListeners = new Set<StatusListener>()
  const endListeners = new Set<EndListener>()

  // The wait of a stopping row ends with the reload that follows, which shows the new status.
  function onStatusEvent(p: StatusPayload) {
    // Each run is measured from its own start; a stopped one has no speed.
    meters.delete(p.taskId)
    const stats = byId.get(p.taskId)?.stats
    if (stats) Object.assign(stats, { speedBps: null, secondsLeft: null, currentFile: '' })
    for (const listener of statusListeners) listener(p)
    void reload().then(() => {
      if (p.status !== 'done' && p.status !== 'failed') return
      const task = byId.get(p.taskId)
      for (const listener of endListeners) listener(p, task)
    })
  }

  // ---- commands --------------------------------------------------------------------------

  // A pause or a cancel takes effect when the run has stopped, which may be seconds away (a
  // large file is finished first): until then the row says what it waits for.
  async function send(method: TaskCommand, task: TaskRow): Promise<boolean> {
    const waits = stopCommands[method]
    if (waits) stopping.set(task.id, waits)
    try {
      await deps.call(method, task.id)
      return true
    } catch (e) {
      if (waits) stopping.delete(task.id)
      deps.tell.failure(e)
      return false
    }
  }

  async function command(method: TaskCommand, task: TaskRow) {
    // A stopping run is shown by its status event's reload.
    if ((await send(method, task)) && !stopCommands[method]) await reload()
  }

  async function commandEach(list: TaskRow[], pick: (t: TaskRow) => TaskCommand | null) {
    const picked = list.map((task) => ({ task, method: pick(task) }))
    // Every stopping row says so at once, not one by one as the calls go out.
    for (const { task, method } of picked) {
      const waits = method && stopCommands[method]
      if (waits) stopping.set(task.id, waits)
    }
    for (const { task, method } of picked) if (method) await send(method, task)
    await reload()
  }

  async function setShutdownAfter(task: TaskRow, on: boolean) {
    // The box shows what was clicked; the stored value comes back with the next reload.
    task.shutdownAfter = on
    triggerRef(tasks)
    try {
      const othersUnfinished = await deps.call('SetShutdownAfter', task.id, on)
      if (on && othersUnfinished && !(await deps.keepShutdownReminder())) {
        task.shutdownAfter = false
        triggerRef(tasks)
        await deps.call('SetShutdownAfter', task.id, false)
      }
    } catch (e) {
      deps.tell.failure(e)
    }
  }

  // "once" first ends a repeat the task had, then sets the moment.
  async function schedule(task: TaskRow, plan: Plan) {
    try {
      if ('rule' in plan) {
        await deps.call('SetTaskRepeat', task.id, plan.rule)
      } else {
        if (task.repeat) await deps.call('SetTaskRepeat', task.id, null)
        await deps.call('ScheduleTask', task.id, plan.at)
      }
    } catch (e) {
      deps.tell.failure(e)
      // A repeat already ended stays ended: the list shows what is stored.
      void reload()
      return false
    }
    void reload()
    deps.tell.success('rule' in plan || plan.at ? texts.scheduleSet : texts.scheduleCleared)
    return true
  }

  async function duplicate(task: TaskRow) {
    let copy: Task
    try {
      copy = await deps.call('DuplicateTask', task.id)
    } catch (e) {
      deps.tell.failure(e)
      return
    }
    deps.tell.success(texts.duplicated(copy.name))
    await reload()
  }

  async function openFolder(task: TaskRow, which: 'source' | 'target') {
    try {
      await deps.call('OpenTaskFolder', task.id, which)
    } catch (e) {
      deps.tell.failure(e)
    }
  }

  // ---- the stream ------------------------------------------------------------------------

  // A stream that ends means the program quit or crashed (or is restarting): said after a
  // moment without a new stream, so that a reconnect in passing shows nothing. The bridge
  // keeps trying; the notice goes when a stream opens again.
  let lostTimer = 0
  function onConnection(up: boolean) {
    deps.cancelAfter(lostTimer)
    lostTimer = 0
    if (up) connectionLost.value = false
    else lostTimer = deps.after(LOST_AFTER_MS, () => (connectionLost.value = true))
  }

  let stops: (() => void)[] = []
  let reloadTimer = 0

  function start() {
    if (stops.length > 0) return
    stops = [
      deps.on('task:progress', onProgress),
      deps.on('task:status', onStatusEvent),
      // Events in between were lost.
      deps.onReconnect(() => void reload()),
      deps.onConnection(onConnection),
    ]
    void reload()
    reloadTimer = deps.every(RELOAD_MS, () => void reload())
  }

  function stop() {
    for (const unsubscribe of stops) unsubscribe()
    stops = []
    deps.cancelEvery(reloadTimer)
    deps.cancelAfter(lostTimer)
    if (progressFrame) deps.cancelFrame(progressFrame)
    progressFrame = 0
    pendingProgress.clear()
  }

  const listen = <L>(set: Set<L>, listener: L) => {
    set.add(listener)
    return () => void set.delete(listener)
  }

  return {
    // Read-only by type alone: a wrapper would walk the list on every read.
    tasks,
    connectionLost,
    taskById: (id) => byId.get(id),
    stoppingOf: (id) => stopping.get(id),
    reload,
    command,
    commandEach,
    setShutdownAfter,
    schedule,
    duplicate,
    openFolder,
    onStatus: (listener) => listen(statusListeners, listener),
    onTaskEnd: (listener) => listen(endListeners, listener),
    start,
    stop,
  }
}
