// Where a refused form shows its reason: the field the backend says the refusal concerns,
// with the field's own value named after the text where the text does not name it. The
// transient message keeps the backend's text exactly; these go beside the field.
import type { Refusal } from './bridge'
import type { FileItem } from './types'

export type FolderField = 'source' | 'target'
export type RowField = 'sourcePath' | 'targetDir' | 'newName'

// The refusals whose text names no path: the value refused is shown after them.
const namesNoPath = new Set(['sourceMissing', 'targetInsideSource', 'notAbsolute'])

function shown(text: string, code: string, value: string): string {
  return namesNoPath.has(code) && value.trim() ? `${text}: ${value.trim()}` : text
}

const isFolderField = (field: string): field is FolderField => field === 'source' || field === 'target'
const isRowField = (field: string): field is RowField =>
  field === 'sourcePath' || field === 'targetDir' || field === 'newName'

/** The folder form's field that a refusal concerns, and what it shows there; null for none. */
export function folderRefusal(
  text: string,
  refusal: Refusal,
  sent: { source: string; target: string },
): { field: FolderField; text: string } | null {
  if (!isFolderField(refusal.field)) return null
  return { field: refusal.field, text: shown(text, refusal.code, sent[refusal.field]) }
}

/** The file-list row and field that a refusal concerns, and what it shows there; null for none. */
export function rowRefusal(
  text: string,
  refusal: Refusal,
  rows: FileItem[],
): { row: FileItem; field: RowField; text: string } | null {
  const row = rows[refusal.index]
  if (!row || !isRowField(refusal.field)) return null
  return { row, field: refusal.field, text: shown(text, refusal.code, row[refusal.field]) }
}
