// Where a refused form shows its reason: the field a refusal concerns, told from the backend's
// own text and what the form sent, with the path named when the text does not name it. The
// transient message keeps the backend's text exactly; these go beside the field.
import type { FileItem } from './types'

// The backend's refusals of a new task, as it words them.
const backend = {
  sourceMissing: '源目录不存在',
  targetEmpty: '目标目录不能为空',
  targetInsideSource: '目标目录不能是源目录本身或其子目录',
  createTarget: '创建目标目录失败: ',
  notAbsolute: '路径必须是绝对路径',
  pathHasNul: '路径包含非法字符',
  fileMissing: '文件不存在: ',
  notRegularFile: '不是普通文件: ',
  entryTargetEmpty: '每个文件必须选择目标目录',
  badNewName: '新文件名含非法字符: ',
  invalidNewName: '新文件名无效: ',
  sameTarget: '多个文件的目标路径相同: ',
  tempName: '文件名不能以 .velmorin-tmp 结尾',
} as const

// The suffix of the copies' temporaries, which no copied name may end in.
const tempSuffix = '.velmorin-tmp'

export type FolderField = 'source' | 'target'
export type RowField = 'sourcePath' | 'targetDir' | 'newName'

const named = (text: string, path: string) => `${text}: ${path.trim()}`

/** An absolute path on either system: "/…", "C:\…" or "\\server\…". */
export function isAbsolutePath(path: string): boolean {
  const p = path.trim()
  return p.startsWith('/') || /^[A-Za-z]:[\\/]/.test(p) || p.startsWith('\\\\')
}

/** The folder form's field that `message` refuses, and what it shows there; null for none. */
export function folderRefusal(message: string, source: string, target: string): { field: FolderField; text: string } | null {
  switch (message) {
    case backend.sourceMissing:
      return { field: 'source', text: source.trim() ? named(message, source) : message }
    case backend.targetEmpty:
      return { field: 'target', text: message }
    case backend.targetInsideSource:
      return { field: 'target', text: named(message, target) }
    case backend.notAbsolute: {
      // The backend looks at the source first.
      const field: FolderField = isAbsolutePath(source) ? 'target' : 'source'
      return { field, text: named(message, field === 'source' ? source : target) }
    }
    case backend.pathHasNul:
      return { field: source.includes('\0') ? 'source' : 'target', text: message }
  }
  if (message.startsWith(backend.createTarget)) return { field: 'target', text: message }
  return null
}

const cleaned = (path: string) => {
  const p = path.trim().replace(/[\\/]+$/, '')
  return p === '' ? path.trim() : p
}
const joined = (dir: string, name: string) => `${cleaned(dir)}/${name}`
const baseName = (path: string) => path.split(/[\\/]/).pop() ?? path

/** The file-list row and field that `message` refuses, and what it shows there; null for none. */
export function rowRefusal(message: string, rows: FileItem[]): { row: FileItem; field: RowField; text: string } | null {
  const at = (pick: (row: FileItem) => boolean, field: RowField, text = message) => {
    const row = rows.find(pick)
    return row ? { row, field, text } : null
  }
  const after = (prefix: string) => message.slice(prefix.length)
  if (message.startsWith(backend.fileMissing) || message.startsWith(backend.notRegularFile)) {
    const path = after(message.startsWith(backend.fileMissing) ? backend.fileMissing : backend.notRegularFile)
    // A blank source is refused under the name it cleans to.
    return at((r) => r.sourcePath === path || cleaned(r.sourcePath) === path, 'sourcePath') ?? at((r) => r.sourcePath.trim() === '', 'sourcePath')
  }
  for (const prefix of [backend.badNewName, backend.invalidNewName]) {
    if (message.startsWith(prefix)) {
      const name = after(prefix)
      return at((r) => r.newName.trim() === name, 'newName')
    }
  }
  if (message.startsWith(backend.sameTarget)) {
    // The later of the two rows is the one the backend refused.
    const path = after(backend.sameTarget)
    const row = [...rows].reverse().find((r) => joined(r.targetDir, r.newName.trim() || baseName(r.sourcePath)) === path)
    return row ? { row, field: 'targetDir', text: message } : null
  }
  if (message === backend.tempName) {
    // Row by row, the source before the new name, as the backend checks them.
    for (const row of rows) {
      if (baseName(cleaned(row.sourcePath)).endsWith(tempSuffix)) return { row, field: 'sourcePath', text: message }
      if (row.newName.trim().endsWith(tempSuffix)) return { row, field: 'newName', text: message }
    }
    return null
  }
  if (message === backend.entryTargetEmpty) return at((r) => r.targetDir.trim() === '', 'targetDir')
  if (message === backend.notAbsolute) {
    for (const row of rows) {
      if (!isAbsolutePath(row.sourcePath)) return { row, field: 'sourcePath', text: named(message, row.sourcePath) }
      if (!isAbsolutePath(row.targetDir)) return { row, field: 'targetDir', text: named(message, row.targetDir) }
    }
    return null
  }
  if (message.startsWith(backend.createTarget)) {
    return at((r) => r.targetDir.trim() !== '' && message.includes(cleaned(r.targetDir)), 'targetDir')
  }
  return null
}
