// Preparing tasks through the backend directly, for tests about the list rather than the forms.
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
