// The page's only door to the backend. Everything about the transport lives here:
//   - methods of App: POST /api/call/<Method> with the arguments as a JSON array; the answer is
//     {"result": ...}, a rejection {"error": "<text>"}, thrown as an Error whose message is that
//     text, unchanged;
//   - events: one Server-Sent Events stream, /api/events, each message a batch
//     [[name, payload], ...]; the stream reconnects by itself when the backend goes away;
//   - the shell: in browser mode (GET /api/shell/info) SelectFolder and SelectFiles open the
//     page's own picker, which browses through POST /api/fs/list; the desktop shell's native
//     drops arrive as the event "shell:drop" and are routed here to the marked drop zone.
// The token travels in the cookie the server set when the page was first opened.
import { texts } from './texts'
import { showPicker, type FolderListing } from './picker'

export type ShellMode = 'browser' | 'desktop'
export type EventHandler = (payload: any) => void
export type DropHandler = (x: number, y: number, paths: string[]) => void

/** The style property that marks a drop zone, and its value. */
export const DROP_TARGET_PROPERTY = '--velmorin-drop-target'
export const DROP_TARGET_VALUE = 'drop'
/** Inline style that makes an element a drop zone. */
export const dropTargetStyle = { [DROP_TARGET_PROPERTY]: DROP_TARGET_VALUE }

async function post(path: string, body: unknown): Promise<unknown> {
  let res: Response
  try {
    res = await fetch(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      credentials: 'same-origin',
    })
  } catch {
    throw new Error(texts.backendUnreachable)
  }
  let answer: { result?: unknown; error?: unknown } | null = null
  try {
    answer = await res.json()
  } catch {
    answer = null
  }
  if (!res.ok) {
    const text = typeof answer?.error === 'string' ? answer.error : `HTTP ${res.status}`
    throw new Error(text)
  }
  return answer
}

let modePromise: Promise<ShellMode> | null = null
let knownMode: ShellMode | null = null

/** Which shell serves the page; asked once. Without an answer the backend's pickers are used. */
export function shellMode(): Promise<ShellMode> {
  modePromise ??= fetch('/api/shell/info', { credentials: 'same-origin' })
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
export async function call<T = unknown>(method: string, ...args: unknown[]): Promise<T> {
  if ((method === 'SelectFolder' || method === 'SelectFiles') && (await shellMode()) === 'browser') {
    return (await pickInPage(method, args)) as T
  }
  const answer = (await post(`/api/call/${method}`, args)) as { result?: unknown } | null
  return (answer?.result ?? null) as T
}

// ---- events --------------------------------------------------------------------------------

const handlers = new Map<string, Set<EventHandler>>()
const reconnectHandlers = new Set<() => void>()
let stream: EventSource | null = null
let everOpened = false
let retryDelay = 500
let retryTimer: number | undefined

function dispatch(name: string, payload: unknown) {
  if (name === 'shell:drop') {
    routeNativeDrop(payload as { x: number; y: number; paths: string[] | null })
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

function watch(source: EventSource) {
  stream = source
  source.onopen = () => {
    retryDelay = 500
    if (everOpened) {
      for (const handler of reconnectHandlers) handler()
    }
    everOpened = true
  }
  source.onmessage = (message) => handleMessage(message.data)
  // The browser's own retry gives up on an answer that is not a stream (a restarting
  // backend), so every failure closes the stream and a fresh one is tried a little later.
  source.onerror = () => {
    source.close()
    if (stream !== source) return
    stream = null
    retryTimer = window.setTimeout(connect, retryDelay)
    retryDelay = Math.min(retryDelay * 2, 5000)
  }
}

function connect() {
  retryTimer = undefined
  watch(new EventSource('/api/events'))
}

interface EarlyEvents {
  source: EventSource | null
  buffer: string[]
}

/** Takes over the stream that index.html opened before the script loaded, if it still lives. */
function adoptEarlyStream(): boolean {
  const early = (window as unknown as { __velmorinEarlyEvents?: EarlyEvents }).__velmorinEarlyEvents
  const source = early?.source
  if (!early || !source || source.readyState === EventSource.CLOSED) return false
  early.source = null
  everOpened = source.readyState === EventSource.OPEN
  watch(source)
  for (const data of early.buffer.splice(0)) handleMessage(data)
  return true
}

/**
 * Opens the event stream. Call it once the page's subscriptions are in place: the backend
 * treats the first connection as the page being ready and may emit at once.
 */
export function startEvents() {
  if (stream || retryTimer !== undefined) return
  if (!adoptEarlyStream()) connect()
}

/** Subscribes to every occurrence of an event. */
export function on(name: string, handler: EventHandler) {
  let set = handlers.get(name)
  if (!set) handlers.set(name, (set = new Set()))
  set.add(handler)
}

/** Removes all listeners of the named events. */
export function off(names: string[]) {
  for (const name of names) handlers.delete(name)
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
