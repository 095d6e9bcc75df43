// The page's own folder and file pickers, used where no desktop shell can open native ones.
// Each call mounts a fresh dialog and resolves when it closes; a cancelled pick gives no paths.
import { createApp, h } from 'vue'
import PathPicker from './components/PathPicker.vue'
import { joinPath, parentPath } from './paths'

export interface FolderListing {
  dirs: string[] | null
  files: string[] | null
}

export interface PickerOptions {
  kind: 'folder' | 'files'
  title: string
  /** The folder shown first. */
  start: string
  /** Lists one folder; rejects with a text to show. */
  list: (path: string) => Promise<FolderListing>
}

export interface Picked {
  /** The chosen folder, or the chosen files' paths; empty when cancelled. */
  paths: string[]
  /** The folder the user was looking at, to start the next pick there. */
  folder: string
}

export function showPicker(options: PickerOptions): Promise<Picked> {
  return new Promise((resolve) => {
    const host = document.createElement('div')
    document.body.appendChild(host)
    const app = createApp({
      render: () =>
        h(PathPicker, {
          ...options,
          onDone: (picked: Picked) => {
            resolve(picked)
            // Let the dialog's closing animation finish before it goes.
            window.setTimeout(() => {
              app.unmount()
              host.remove()
            }, 400)
          },
        }),
    })
    app.mount(host)
  })
}

// On Windows the folder "/" lists the drives ("C:", "D:", …) and a drive opens at its root.
const driveName = /^[A-Za-z]:$/
const driveRoot = /^[A-Za-z]:[\\/]?$/

/** The path of `name` in the folder the picker shows: a drive below "/" is its root ("C:\\"). */
export function pickerJoin(folder: string, name: string): string {
  if ((folder === '/' || folder === '\\') && driveName.test(name)) return name + '\\'
  if (driveName.test(folder)) return folder + '\\' + name
  return joinPath(folder, name)
}

/** The folder above `path` in the picker: above a drive's root are the drives ("/"). */
export function pickerParent(path: string): string {
  return driveRoot.test(path) ? '/' : parentPath(path)
}
