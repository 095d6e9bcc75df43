// Preparing tasks through the backend directly, for tests about the list rather than the forms.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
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

/** Starts the task now and waits until the backend lists it as `status`; gives the task. */
export async function runUntilStored(app, id, status, timeout) {
  await app.call('RunTaskNow', id)
  return waitStored(app, id, status, timeout)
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
/** Waits for the task file to hold the task in `status` with more than `filesDone` files done. */
export async function waitSaved(sandbox, id, status, { filesDone = -1, timeout = 30000 } = {}) {
  return until(
    () => {
      const task = savedTask(sandbox, id)
      return task?.status === status && (task.stats?.filesDone ?? 0) > filesDone ? task : null
    },
    { timeout, every: 50, what: `task ${id} to be saved as ${status} with more than ${filesDone} files done` },
  )
}

/**
 * Writes a task file of `count` folder tasks, as the program would have kept them, before
 * the program starts: a list at scale without a thousand creations. Statuses take turns
 * among done, pending, failed and paused; every tenth done task has a failed file.
 */
export function writeStoredTasks(sandbox, count) {
  const statuses = ['done', 'pending', 'failed', 'paused']
  const base = Date.parse('2026-06-01T08:00:00Z')
  const tasks = []
  for (let i = 0; i < count; i++) {
    const status = statuses[i % statuses.length]
    const at = new Date(base + i * 60000).toISOString()
    tasks.push({
      id: (0x1000000000000000n + BigInt(i)).toString(16),
      name: `任务 ${String(i + 1).padStart(4, '0')}`,
      type: 'folder',
      sourceDir: join(sandbox.work, `src-${i}`),
      targetDir: join(sandbox.work, `dst-${i}`),
      items: null,
      options: { mode: 'overwrite', excludeExt: '', includeExt: '' },
      scheduleAt: null,
      shutdownAfter: false,
      status,
      doneKeys: status === 'done' ? ['a.txt', 'b.txt'] : null,
      skippedKeys: null,
      failedKeys: status === 'done' && i % 10 === 0 ? { 'c.txt': 'remove dst: 拒绝访问' } : null,
      stats: status === 'done' ? { filesDone: 3, filesTotal: 3, bytesDone: 300, bytesTotal: 300 } : { filesDone: 0, filesTotal: 0, bytesDone: 0, bytesTotal: 0 },
      lastError: status === 'failed' ? '扫描源目录: open: no such file' : '',
      createdAt: at,
      updatedAt: at,
    })
  }
  const dir = join(sandbox.config, 'velmorin')
  mkdirSync(dir, { recursive: true })
  writeFileSync(join(dir, 'tasks.json'), JSON.stringify({ version: 1, tasks }, null, 2))
  return tasks
}
