// The records that cross the bridge, in their JSON form.

export type TaskStatus = 'pending' | 'running' | 'paused' | 'interrupted' | 'done' | 'failed'
export type CompareMode = 'overwrite' | 'oneway' | 'twoway'

export interface CopyOptions {
  mode: string
  excludeExt: string
  includeExt: string
  // Each copy read back from the disk and compared with its source; absent means off.
  verify?: boolean
}

export interface FileItem {
  sourcePath: string
  targetDir: string
  newName: string
  done?: boolean
}

export interface TaskStats {
  filesDone: number
  filesTotal: number
  bytesDone: number
  bytesTotal: number
}

/**
 * A repeating schedule: daily or weekly (weekdays 1–7, Monday 1) at a local "HH:MM", or every
 * `hours` hours. Only the members of its kind are present.
 */
export interface RepeatRule {
  every: string
  at?: string
  weekdays?: number[]
  hours?: number
}

/** A task as the backend holds it: the task commands' answers and "app:recover". */
export interface Task {
  id: string
  name: string
  type: string
  sourceDir: string
  targetDir: string
  items: FileItem[] | null
  options: CopyOptions
  /** The next moment the task starts; for a repeating task, its rule's next moment. */
  scheduleAt: string | null
  /** Absent for a task that does not repeat. */
  repeat?: RepeatRule
  shutdownAfter: boolean
  status: string
  doneKeys: string[] | null
  skippedKeys: string[] | null
  failedKeys: Record<string, string> | null
  stats: TaskStats | null
  lastError: string
  /** Source files the extension filter left out in the last run; absent when none. */
  filteredOut?: number
  createdAt: string
  updatedAt: string
}

/**
 * A task as the list's reloads give it (ListTaskRows): the number of its done keys in place
 * of the keys, which may run to a million.
 */
export type TaskRow = Omit<Task, 'doneKeys' | 'stats'> & { doneCount: number; stats: LiveStats | null }

/** A listed task's counters, with what the page works out from a running task's progress. */
export interface LiveStats extends TaskStats {
  /** Bytes per second over the last seconds; null until told. */
  speedBps?: number | null
  /** Seconds until done at that speed; null when it cannot be told. */
  secondsLeft?: number | null
  /** The file being copied. */
  currentFile?: string
}

/** What a row's menu asks of its task. */
export type RowAction = 'edit' | 'duplicate' | 'openSource' | 'openTarget'

export interface ProgressPayload {
  taskId: string
  filesDone: number
  filesTotal: number
  bytesDone: number
  bytesTotal: number
  currentFile: string
  speedBps: number
}

export interface FileEvent {
  taskId: string
  relPath: string
  action: string
  size: number
  error: string
  at: string
}

export interface StatusPayload {
  taskId: string
  status: string
  error: string
}

export interface DropResult {
  dirs: string[] | null
  files: string[] | null
}

export interface Settings {
  autoStart: boolean
  autoRunPlans: boolean
  /** Absent from older backends: off. */
  notifyOnFinish?: boolean
}

export interface UpdateInfo {
  hasUpdate: boolean
  localVersion: string
  remoteVersion: string
}

export interface ShutdownScheduledPayload {
  delaySec: number
  taskId: string
}

export interface ShutdownConflictPayload {
  message: string
  taskId: string
}

export interface RunFailure {
  key: string
  error: string
}

/** One ended run of a task, as the run history keeps it (ListRunHistory). */
export interface RunRecord {
  taskId: string
  name: string
  start: string
  end: string
  outcome: string
  copied: number
  skipped: number
  failed: number
  verified: number
  bytes: number
  failures: RunFailure[]
}
