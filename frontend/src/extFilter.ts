// How the backend reads a task's extension lists, so that the form can show what a typed
// list means before the task exists: items are separated by "," or ";", or by "，", "；"
// and "、" as a Chinese input method types them; blanks around an item and one leading dot
// are dropped, letter case does not count, and a lone "*" (or an empty list) means every file.

const SEPARATORS = /[,;，；、]/

/** The extensions a list names, lower case and without their dot; null when it means all. */
export function listedExtensions(list: string): string[] | null {
  const seen: string[] = []
  for (const raw of list.split(SEPARATORS)) {
    let item = raw.trim().toLowerCase()
    if (item.startsWith('.')) item = item.slice(1)
    if (item === '') continue
    if (item === '*') return null
    if (!seen.includes(item)) seen.push(item)
  }
  return seen.length > 0 ? seen : null
}
