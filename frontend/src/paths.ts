// Joining and climbing paths as the backend's host writes them: "\" where the path already
// uses it (Windows), "/" otherwise.

function separatorOf(path: string): string {
  return path.includes('\\') && !path.includes('/') ? '\\' : '/'
}

export function joinPath(dir: string, name: string): string {
  const sep = separatorOf(dir)
  return dir.endsWith(sep) ? dir + name : dir + sep + name
}

/** The folder above; a root stays itself. */
export function parentPath(path: string): string {
  const sep = separatorOf(path)
  const trimmed = path.length > 1 && path.endsWith(sep) ? path.slice(0, -1) : path
  const cut = trimmed.lastIndexOf(sep)
  if (cut < 0) return path
  if (cut === 0) return sep
  const head = trimmed.slice(0, cut)
  // "C:" alone is not a folder: keep the drive's root.
  return /^[A-Za-z]:$/.test(head) ? head + sep : head
}
