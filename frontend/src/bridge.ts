// The page's only door to the backend. Everything about the transport lives here:
//   - methods of App: POST /api/call/<Method> with the arguments as a JSON array; the answer is
//     {"result": ...}, a rejection {"error": "<text>"}, thrown as an Error whose message is that
//     text, unchanged (a CallRefused when the backend also says what input it refuses);
//   - events: one Server-Sent Events stream, /api/events, each message a batch
//     [[name, payload], ...], read through fetch; the stream reconnects by itself when it
//     breaks, and the page is told so that it can reload what it missed. The stream's first
//     message names it ("bridge:stream"); a task's file events come only once the page has
//     said, with POST /api/events/watch, that it shows that task's live log;
//   - the shell: in browser mode (GET /api/shell/info) SelectFolder and SelectFiles open the
//     page's own picker, which browses through POST /api/fs/list; the desktop shell's native
//     drops arrive as the event "shell:drop" and are routed here to the marked drop zone.
// Every request carries the program's token in the header X-Velmorin-Token. The token came
// in the page's address; index.html took it out of the address and into this tab's session
// storage, where a reload of the page finds it again. No cookie carries it: a cookie of
// 127.0.0.1 goes to every port of the host, so any other local server would receive it.
import type { Answer, Args, MethodName } from './methods'
import { texts } from './texts'
import { showPicker, type FolderListing } from './picker'

export type ShellMode = 'browser' | 'desktop'

/** What a refused input concerns: the rule, the field and, for a list, the entry (-1: none). */
export interface Refusal {
  code: string
  field: string
  index: number
}

/** A rejected call whose answer says what it refuses; its message is the backend's text. */
export class CallRefused extends Error {
  constructor(
    message: string,
    readonly refusal: Refusal,
  ) {
    super(message)
  }
}
export type EventHandler = (payload: any) => void
export type DropHandler = (x: number, y: number, paths: string[]) => void

/** The style property that marks a drop zone, and its value. */
export const DROP_TARGET_PROPERTY = '--velmorin-drop-target'
export const DROP_TARGET_VALUE = 'drop'
/** Inline style that makes an element a drop zone. */
export const dropTargetStyle = { [DROP_TARGET_PROPERTY]: DROP_TARGET_VALUE }

// ---- the token -----------------------------------------------------------------------------

const TOKEN_HEADER = 'X-Velmorin-Token'
/** Where index.html keeps the token; the same name is written there. */
const TOKEN_KEY = 'velmorin.token'

/** What index.html started before this module loaded. */
interface EarlyEvents {
  token: string | null
  response: Promise<Response> | null
}

const early = (window as unknown as { __velmorinEarlyEvents?: EarlyEvents }).__velmorinEarlyEvents

let token: string | null | undefined

/** The token from the address if it still holds one, else the one kept for this tab. */
function takeToken(): string | null {
  try {
    const url = new URL(location.href)
    const given = url.searchParams.get('token')
    if (given) {
      url.searchParams.delete('token')
      history.replaceState(history.state, '', url.pathname + url.search + url.hash)
      sessionStorage.setItem(TOKEN_KEY, given)
      return given
    }
    return sessionStorage.getItem(TOKEN_KEY)
  } catch {
    return null
  }
}

function bridgeToken(): string | null {
  if (token === undefined) token = early?.token || takeToken()
  return token
}

/** Request headers with the token, when the page has one. */
function withToken(headers: Record<string, string> = {}): Record<string, string> {
  const t = bridgeToken()
  return t ? { ...headers, [TOKEN_HEADER]: t } : headers
}

// ---- calls ---------------------------------------------------------------------------------

async function post(path: string, body: unknown): Promise<unknown> {
  let res: Response
  try {
    res = await fetch(path, {
      method: 'POST',
      headers: withToken({ 'Content-Type': 'application/json' }),
      body: JSON.stringify(body),
    })
  } catch {
    throw new Error(texts.backendUnreachable)
  }
  let answer: { result?: unknown; error?: unknown; code?: unknown; field?: unknown; index?: unknown } | null = null
  try {
    answer = await res.json()
  } catch {
    answer = null
  }
  if (!res.ok) {
    const text = typeof answer?.error === 'string' ? answer.error : `HTTP ${res.status}`
    if (typeof answer?.code === 'string' && typeof answer.field === 'string' && typeof answer.index === 'number') {
      throw new CallRefused(text, { code: answer.code, field: answer.field, index: answer.index })
    }
    throw new Error(text)
  }
  return answer
}

let modePromise: Promise<ShellMode> | null = null
let knownMode: ShellMode | null = null

/** Which shell serves the page; asked once. Without an answer the backend's pickers are used. */
export function shellMode(): Promise<ShellMode> {
  modePromise ??= fetch('/api/shell/info', { headers: withToken() })
    .then((res) => (res.ok ? res.json() : null))
    .then((info) => (info?.mode === 'browser' ? 'browser' : 'desktop') as ShellMode)
    .catch(() => 'desktop' as ShellMode)
    .then((mode) => (knownMode = mode))
  return modePromise
}

let lastPickedFolder = '/'

async function listFolder(path: string): Promise<FolderListing> {
  return (await post('/api/fs/list', { path })) as FolderListing
}

async function pickInPage(method: 'SelectFolder' | 'SelectFiles', args: unknown[]): Promise<unknown> {
  const folderMode = method === 'SelectFolder'
  const picked = await showPicker({
    kind: folderMode ? 'folder' : 'files',
    title: folderMode ? String(args[0] ?? '') : texts.pickFiles,
    start: lastPickedFolder,
    list: listFolder,
  })
  if (picked.folder) lastPickedFolder = picked.folder
  if (folderMode) return picked.paths[0] ?? ''
  return picked.paths
}

/** Calls a method of App. Rejects with an Error carrying the backend's text exactly. */
export async function call<M extends MethodName>(method: M, ...args: Args<M>): Promise<Answer<M>> {
  if ((method === 'SelectFolder' || method === 'SelectFiles') && (await shellMode()) === 'browser') {
    return (await pickInPage(method, args)) as Answer<M>
  }
  const answer = (await post(`/api/call/${method}`, args)) as { result?: unknown } | null
  return (answer?.result ?? null) as Answer<M>
}

// ---- events --------------------------------------------------------------------------------

const handlers = new Map<string, Set<EventHandler>>()
const reconnectHandlers = new Set<() => void>()
const connectionHandlers = new Set<(up: boolean) => void>()
let eventsStarted = false
let connectedNow: boolean | null = null

function tellConnection(up: boolean) {
  if (connectedNow === up) return
  connectedNow = up
  for (const handler of connectionHandlers) {
    try {
      handler(up)
    } catch (e) {
      console.error('connection handler failed', e)
    }
  }
}

function dispatch(name: string, payload: unknown) {
  if (name === 'shell:drop') {
    routeNativeDrop(payload as { x: number; y: number; paths: string[] | null })
    return
  }
  if (name === 'bridge:stream') {
    streamNamed(String((payload as { id?: unknown } | null)?.id ?? ''))
    return
  }
  for (const handler of handlers.get(name) ?? []) {
    try {
      handler(payload)
    } catch (e) {
      console.error(`handler of ${name} failed`, e)
    }
  }
}

function handleMessage(data: string) {
  let batch: unknown
  try {
    batch = JSON.parse(data)
  } catch {
    return
  }
  if (!Array.isArray(batch)) return
  for (const event of batch) {
    if (Array.isArray(event) && typeof event[0] === 'string') dispatch(event[0], event[1])
  }
}

const LINE_BREAK = /\r\n|\r|\n/g

/**
 * Cuts the text of a Server-Sent Events stream into messages: lines end with CR LF, LF or CR;
 * a blank line ends a message, whose "data" lines are joined by LF; comments (":"), other
 * fields and a message without data are passed over.
 */
class EventStreamParser {
  private partial = ''
  private afterCR = false
  private data: string[] = []

  constructor(private readonly onMessage: (data: string) => void) {}

  push(chunk: string) {
    // A CR at the end of the previous piece and an LF at the start of this one are one break.
    if (this.afterCR && chunk.startsWith('\n')) chunk = chunk.slice(1)
    this.afterCR = false
    let start = 0
    LINE_BREAK.lastIndex = 0
    for (let m = LINE_BREAK.exec(chunk); m; m = LINE_BREAK.exec(chunk)) {
      const line = this.partial + chunk.slice(start, m.index)
      this.partial = ''
      start = LINE_BREAK.lastIndex
      if (m[0] === '\r' && start === chunk.length) this.afterCR = true
      this.line(line)
    }
    this.partial += chunk.slice(start)
  }

  private line(line: string) {
    if (line === '') {
      if (this.data.length > 0) {
        const data = this.data.join('\n')
        this.data = []
        this.onMessage(data)
      }
      return
    }
    const colon = line.indexOf(':')
    if (colon === 0) return
    const field = colon < 0 ? line : line.slice(0, colon)
    if (field !== 'data') return
    let value = colon < 0 ? '' : line.slice(colon + 1)
    if (value.startsWith(' ')) value = value.slice(1)
    this.data.push(value)
  }
}

function openStream(): Promise<Response> {
  return fetch('/api/events', { headers: withToken({ Accept: 'text/event-stream' }), cache: 'no-store' })
}

// A page that fell behind (a busy machine, a run of a million files) finds many messages
// waiting at once, and reading them would all happen in one turn of its event loop: a read
// of data already there continues without yielding. So the messages are handled for at most
// this long at a time; then the page draws and runs its timers before the next ones.
const HANDLE_SLICE_MS = 8

// A turn of the event loop. A message to a channel, unlike a timer, is not slowed down while
// the page is in the background, where the events must still be read as they come.
const turnChannel = new MessageChannel()
const turnWaiters: (() => void)[] = []
turnChannel.port1.onmessage = () => turnWaiters.shift()?.()
function nextTurn(): Promise<void> {
  return new Promise((resolve) => {
    turnWaiters.push(resolve)
    turnChannel.port2.postMessage(null)
  })
}

/** Reads an open stream until it ends or breaks (the promise then rejects). */
async function readStream(body: ReadableStream<Uint8Array>) {
  const reader = body.getReader()
  const decoder = new TextDecoder()
  const waiting: string[] = []
  const parser = new EventStreamParser((data) => waiting.push(data))
  let sliceStart = performance.now()
  for (;;) {
    const asked = performance.now()
    const { value, done } = await reader.read()
    if (done) return
    // A read that had to wait for data ends in a turn of its own.
    if (performance.now() - asked > 1) sliceStart = performance.now()
    parser.push(decoder.decode(value, { stream: true }))
    for (let i = 0; i < waiting.length; i++) {
      if (performance.now() - sliceStart > HANDLE_SLICE_MS) {
        await nextTurn()
        sliceStart = performance.now()
      }
      handleMessage(waiting[i])
    }
    waiting.length = 0
    if (performance.now() - sliceStart > HANDLE_SLICE_MS) {
      await nextTurn()
      sliceStart = performance.now()
    }
  }
}

const sleep = (ms: number) => new Promise((resolve) => window.setTimeout(resolve, ms))

/**
 * Follows the event stream for the life of the page, starting with the connection index.html
 * opened if there is one. A stream that ends, breaks or is refused (a restarting backend) is
 * tried again after a pause that grows from 0.5 s to 5 s; each time it comes back the
 * reconnect handlers run, since the events in between are lost.
 */
async function followEvents(first: Promise<Response> | null) {
  let everOpened = false
  let retryDelay = 500
  let next = first
  for (;;) {
    const adopted = next !== null
    let opened = false
    try {
      const res = await (next ?? openStream())
      next = null
      if (res.ok && res.body) {
        opened = true
        retryDelay = 500
        tellConnection(true)
        if (everOpened) {
          for (const handler of reconnectHandlers) {
            try {
              handler()
            } catch (e) {
              console.error('reconnect handler failed', e)
            }
          }
        }
        everOpened = true
        try {
          await readStream(res.body)
        } finally {
          // The next stream has an id of its own.
          streamId = ''
        }
      } else {
        void res.body?.cancel().catch(() => {})
      }
    } catch {
      // Broken or refused: tried again below.
    }
    next = null
    // The early connection may have failed before the page could take it: no pause then.
    if (adopted && !opened) continue
    tellConnection(false)
    await sleep(retryDelay)
    retryDelay = Math.min(retryDelay * 2, 5000)
  }
}

/**
 * Opens the event stream. Call it once the page's subscriptions are in place: the backend
 * treats the first connection as the page being ready and may emit at once.
 */
export function startEvents() {
  if (eventsStarted) return
  eventsStarted = true
  const first = early?.response ?? null
  if (early) early.response = null
  void followEvents(first)
}

// ---- whose file events the stream carries ----------------------------------------------

let streamId = ''
let watchedTask = ''
const watchRenewedHandlers = new Set<() => void>()
// One watch request at a time, so that the last one asked for is the last one the backend sees.
let watchChain: Promise<void> = Promise.resolve()

function postWatch(stream: string, taskId: string): Promise<void> {
  watchChain = watchChain.then(async () => {
    try {
      await fetch('/api/events/watch', {
        method: 'POST',
        headers: withToken({ 'Content-Type': 'application/json' }),
        body: JSON.stringify({ stream, taskId }),
      })
    } catch {
      // A stream that broke is named again when it comes back, and the watch asked again.
    }
  })
  return watchChain
}

function streamNamed(id: string) {
  streamId = id
  if (!watchedTask) return
  void postWatch(id, watchedTask).then(() => {
    for (const handler of watchRenewedHandlers) {
      try {
        handler()
      } catch (e) {
        console.error('watch handler failed', e)
      }
    }
  })
}

/**
 * The task whose file events the page takes ("" for none): only one at a time, the one whose
 * live log is shown. Resolves once the backend sends them, or at once while no stream is open.
 */
export function watchTaskFiles(taskId: string): Promise<void> {
  watchedTask = taskId
  return streamId ? postWatch(streamId, taskId) : Promise.resolve()
}

/** Called each time a new stream takes the watched task's file events again after a loss. */
export function onWatchRenewed(handler: () => void): () => void {
  watchRenewedHandlers.add(handler)
  return () => watchRenewedHandlers.delete(handler)
}

/** Subscribes to every occurrence of an event; the answer removes this handler alone. */
export function on(name: string, handler: EventHandler): () => void {
  let set = handlers.get(name)
  if (!set) handlers.set(name, (set = new Set()))
  set.add(handler)
  return () => void set.delete(handler)
}

/**
 * Called when the event stream opens (true) and when it is lost or cannot be opened (false):
 * a program that quit or crashed ends its stream at once.
 */
export function onConnection(handler: (up: boolean) => void): () => void {
  connectionHandlers.add(handler)
  if (connectedNow !== null) handler(connectedNow)
  return () => connectionHandlers.delete(handler)
}

/** Called each time the stream comes back after a loss; events in between were lost. */
export function onReconnect(handler: () => void): () => void {
  reconnectHandlers.add(handler)
  return () => reconnectHandlers.delete(handler)
}

// ---- dropped files -------------------------------------------------------------------------

interface DropSubscription {
  handler: DropHandler
  useDropTarget: boolean
  /** A drop in the browser that carried no file paths (browsers hide them from pages). */
  onNoPaths?: () => void
}

let drop: DropSubscription | null = null

function isDropTarget(el: Element | null): boolean {
  for (let node = el; node; node = node.parentElement) {
    const value = (node as HTMLElement).style?.getPropertyValue(DROP_TARGET_PROPERTY)
    if (value && value.trim() === DROP_TARGET_VALUE) return true
  }
  return false
}

function routeNativeDrop(payload: { x: number; y: number; paths: string[] | null } | null) {
  if (!drop || !payload) return
  const paths = payload.paths ?? []
  if (paths.length === 0) return
  if (drop.useDropTarget && !isDropTarget(document.elementFromPoint(payload.x, payload.y))) return
  drop.handler(payload.x, payload.y, paths)
}

/** A file:// URI as a local path; null for anything else. */
export function fileUriToPath(uri: string): string | null {
  let url: URL
  try {
    url = new URL(uri.trim())
  } catch {
    return null
  }
  if (url.protocol !== 'file:') return null
  const path = decodeURIComponent(url.pathname)
  if (url.host) return `\\\\${url.host}${path.replace(/\//g, '\\')}`
  if (/^\/[A-Za-z]:/.test(path)) return path.slice(1).replace(/\//g, '\\')
  return path
}

function carriesFiles(dt: DataTransfer | null): boolean {
  if (!dt) return false
  const types = Array.from(dt.types)
  return types.includes('Files') || types.includes('text/uri-list')
}

function onDragOver(event: DragEvent) {
  if (!drop || !carriesFiles(event.dataTransfer)) return
  // Always claim file drags, so that a missed drop never makes the browser open the file.
  event.preventDefault()
  const accepted = !drop.useDropTarget || isDropTarget(event.target as Element)
  if (event.dataTransfer) event.dataTransfer.dropEffect = accepted ? 'copy' : 'none'
}

function onDrop(event: DragEvent) {
  if (!drop || !carriesFiles(event.dataTransfer)) return
  event.preventDefault()
  // The desktop shell reports its native drops itself, as "shell:drop".
  if (knownMode === 'desktop') return
  if (drop.useDropTarget && !isDropTarget(event.target as Element)) return
  const uriList = event.dataTransfer?.getData('text/uri-list') ?? ''
  const paths = uriList
    .split(/\r?\n/)
    .filter((line) => line.trim() && !line.startsWith('#'))
    .map(fileUriToPath)
    .filter((p): p is string => p !== null)
  if (paths.length > 0) drop.handler(event.clientX, event.clientY, paths)
  else drop.onNoPaths?.()
}

/**
 * Receives dropped files. With useDropTarget only drops on an element marked by
 * dropTargetStyle count. Desktop drops come from the shell; in a browser only drops that
 * carry file:// URIs can be delivered.
 */
export function onFileDrop(handler: DropHandler, useDropTarget: boolean, onNoPaths?: () => void) {
  void shellMode()
  if (!drop) {
    document.addEventListener('dragover', onDragOver)
    document.addEventListener('drop', onDrop)
  }
  drop = { handler, useDropTarget, onNoPaths }
}

/** Stops receiving dropped files. */
export function offFileDrop() {
  if (!drop) return
  document.removeEventListener('dragover', onDragOver)
  document.removeEventListener('drop', onDrop)
  drop = null
}

// ---- the system browser --------------------------------------------------------------------

/**
 * Opens an address outside the page. In a browser this is a new tab; the desktop shell
 * catches the page's request for a new window and hands the address to the system browser
 * (xdg-open), so the page does the same in both modes.
 */
export function openURL(url: string) {
  window.open(url, '_blank', 'noopener,noreferrer')
}
