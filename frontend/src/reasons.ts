// Why a file failed, in the user's words. The backend's texts for a file are Chinese where
// Velmorin itself refused it, and end in the system's own English words where the system did
// ("rename tmp: rename /a/b: Permission denied"); the system's words are said in Chinese,
// and the backend's full text stays at hand for whoever needs it.

const systemReasons: [RegExp, string][] = [
  [/permission denied|access is denied|operation not permitted/i, '没有访问权限'],
  [/no such file or directory|cannot find the (file|path) specified/i, '文件或文件夹不存在'],
  [/directory not empty|the directory is not empty/i, '目标位置有同名的文件夹且不为空'],
  [/no space left on device|not enough space on the disk|disk quota exceeded/i, '磁盘空间不足'],
  [/read-only file system|write protected/i, '磁盘只读，无法写入'],
  [/is a directory/i, '目标位置是一个文件夹'],
  [/not a directory/i, '路径中有同名的文件挡住了文件夹'],
  [/too many open files/i, '打开的文件过多'],
  [/input\/output error|device is not ready|cyclic redundancy/i, '磁盘读写出错'],
  [/file name too long|filename or extension is too long/i, '路径过长'],
  [/being used by another process|sharing violation|text file busy|resource busy/i, '文件正被其他程序占用'],
  [/file exists|already exists/i, '目标位置已有同名文件'],
  [/invalid argument|the parameter is incorrect/i, '参数无效'],
]

const hasChinese = /[\u4e00-\u9fff]/

/** A failure's reason in Chinese; the text itself when it is Velmorin's own. */
export function reasonText(error: string | null | undefined): string {
  const text = (error ?? '').trim()
  if (!text) return ''
  for (const [pattern, reason] of systemReasons) if (pattern.test(text)) return reason
  if (hasChinese.test(text)) return text
  return `系统错误：${text}`
}

// How wide a character is drawn, in halves of a Chinese character.
const wide = /[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]/
const widthOf = (chars: string[]) => chars.reduce((w, c) => w + (wide.test(c) ? 2 : 1), 0)

/**
 * A path cut in its middle to at most `max` columns (a Chinese character takes two), its file
 * name kept whole where it fits.
 */
export function middleCut(path: string, max = 56): string {
  const chars = [...path]
  if (widthOf(chars) <= max) return path
  const slash = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'))
  const nameWidth = widthOf([...path.slice(slash + 1)]) + 1
  // The end keeps the name (and its separator) where it can, the head a few columns at least.
  let tailWidth = Math.min(Math.max(nameWidth, Math.floor(max / 2)), max - 6)
  let tail = chars.length
  while (tail > 0 && widthOf(chars.slice(tail - 1)) <= tailWidth) tail--
  tailWidth = widthOf(chars.slice(tail))
  let head = 0
  while (head < tail && widthOf(chars.slice(0, head + 1)) + 1 + tailWidth <= max) head++
  return chars.slice(0, head).join('') + '…' + chars.slice(tail).join('')
}
