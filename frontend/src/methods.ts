// The backend's methods as the page calls them: each one's arguments and its answer (null
// where the backend answers an empty list with null). A call by a name the backend does not
// have, with other arguments, or read as another answer does not build.
import type {
  CopyOptions,
  DropResult,
  FileEvent,
  FileItem,
  RepeatRule,
  RunRecord,
  Settings,
  Task,
  TaskRow,
  UpdateInfo,
} from './types'

type Id = string

/** The commands that take a task's id alone and answer nothing the page reads. */
export type TaskCommand =
  | 'RunTaskNow'
  | 'PauseTask'
  | 'ResumeTask'
  | 'CancelTask'
  | 'RestartTask'
  | 'RetryFailedTask'
  | 'DeleteTask'

type Commands = { [M in TaskCommand]: [[id: Id], unknown] }

export interface Methods extends Commands {
  AddFolderTask: [[name: string, source: string, target: string, options: CopyOptions], Task]
  AddFilesTask: [[name: string, items: FileItem[], options: CopyOptions], Task]
  UpdateFolderTask: [[id: Id, name: string, source: string, target: string, options: CopyOptions], TaskRow]
  UpdateFilesTask: [[id: Id, name: string, items: FileItem[], options: CopyOptions], TaskRow]
  DuplicateTask: [[id: Id], Task]
  OpenTaskFolder: [[id: Id, which: 'source' | 'target'], unknown]
  ListTasks: [[], Task[] | null]
  ListTaskRows: [[], TaskRow[] | null]
  GetTaskFileLog: [[id: Id], FileEvent[] | null]
  ListRunHistory: [[id: Id, limit: number], RunRecord[] | null]
  ExportRunFailures: [[id: Id, start: string, folder: string], string]
  /** The moment as RFC 3339 text in UTC; "" clears it. */
  ScheduleTask: [[id: Id, when: string], unknown]
  SetTaskRepeat: [[id: Id, rule: RepeatRule | null], unknown]
  /** Whether other unfinished tasks stand in the way of the shutdown. */
  SetShutdownAfter: [[id: Id, on: boolean], boolean]
  CancelShutdown: [[], unknown]
  SelectFolder: [[title: string], string]
  SelectFiles: [[], string[] | null]
  ProcessDrop: [[paths: string[], tab: string], DropResult]
  MinimizeToTray: [[], unknown]
  QuitApp: [[], unknown]
  GetSettings: [[], Settings]
  SaveSettings: [[settings: Settings], unknown]
  GetAppVersion: [[], string]
  CheckUpdate: [[], UpdateInfo]
  StartUpdate: [[], unknown]
}

export type MethodName = keyof Methods
export type Args<M extends MethodName> = Methods[M][0]
export type Answer<M extends MethodName> = Methods[M][1]
