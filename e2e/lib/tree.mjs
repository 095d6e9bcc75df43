// Small real file trees for the tests, and a way to read one back.
import { mkdirSync, writeFileSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { join, dirname } from 'node:path'

/** Writes files given as {"rel/path": content}. */
export function writeTree(root, files) {
  for (const [rel, content] of Object.entries(files)) {
    const path = join(root, rel)
    mkdirSync(dirname(path), { recursive: true })
    writeFileSync(path, content)
  }
  mkdirSync(root, { recursive: true })
  return root
}

/** Reads a tree back as {"rel/path": content}; empty folders appear as "rel/": null. */
export function readTree(root) {
  const out = {}
  const walk = (dir, prefix) => {
    const names = readdirSync(dir).sort()
    if (names.length === 0 && prefix) out[prefix] = null
    for (const name of names) {
      const path = join(dir, name)
      const rel = prefix + name
      if (statSync(path).isDirectory()) walk(path, rel + '/')
      else out[rel] = readFileSync(path, 'utf8')
    }
  }
  walk(root, '')
  return out
}

/** Many small files spread over folders of 500: for runs that last. */
export function writeManyFiles(root, count, size = 64) {
  const body = Buffer.alloc(size, 'v')
  for (let i = 0; i < count; i++) {
    const dir = join(root, `d${String(Math.floor(i / 500)).padStart(3, '0')}`)
    if (i % 500 === 0) mkdirSync(dir, { recursive: true })
    writeFileSync(join(dir, `f${String(i).padStart(6, '0')}.txt`), body)
  }
  return root
}

/** Number of files below a folder. */
export function countFiles(dir) {
  let n = 0
  for (const e of readdirSync(dir, { withFileTypes: true })) n += e.isDirectory() ? countFiles(join(dir, e.name)) : 1
  return n
}
