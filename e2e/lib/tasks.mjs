// Preparing tasks through the backend directly, for tests about the list rather than the forms.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { until } from './ui.mjs'
import { writeManyFiles, writeTree } from './tree.mjs'

const noFilter = { mode: 'overwrite', excludeExt: '', includeExt: '' }

/** Number of small files in a "large" tree: enough for a run to last a few seconds. */
export const LARGE_COUNT = Number(process.env.VELMORIN_E2E_LARGE ?? 30000)

export async function addFolderTask(app, name, src, dst, options = noFilter) {
  return app.call('AddFolderTask', name, src, dst, options)
}

/** A task over a small tree of three files. */
export async function smallTask(app, work, name) {
  const src = writeTree(join(work, `${name}-src`), { 'a.txt': 'a', 'sub/b.txt': 'bb', 'sub/c.txt': 'ccc' })
  return addFolderTask(app, name, src, join(work, `${name}-dst`))
}

/** A task over LARGE_COUNT small files. */
export async function largeTask(app, work, name, count = LARGE_COUNT) {
  const src = writeManyFiles(join(work, `${name}-src`), count)
  const task = await addFolderTask(app, name, src, join(work, `${name}-dst`))
  return { ...task, count }
}

export async function storedTask(app, id) {
  return (await app.call('ListTasks')).find((t) => t.id === id)
}

export async function waitStored(app, id, status, timeout = 120000) {
  return until(
    async () => {
      const task = await storedTask(app, id)
      return task?.status === status ? task : null
    },
    { timeout, every: 100, what: `task ${id} to be ${status}` },
  )
}

/** The task as the program's tasks file holds it: what a crash leaves behind. */
export function savedTask(sandbox, id) {
  let file
  try {
    file = JSON.parse(readFileSync(join(sandbox.config, 'velmorin', 'tasks.json'), 'utf8'))
  } catch {
    return undefined
  }
  return (file?.tasks ?? []).find((t) => t.id === id)
}

/** Waits until the tasks file records the task in `status` (the program saves a moment later). */
export async function waitSaved(sandbox, id, status, timeout = 30000) {
  return until(
    () => {
      const task = savedTask(sandbox, id)
      return task?.status === status ? task : null
    },
    { timeout, every: 50, what: `task ${id} to be saved as ${status}` },
  )
}
