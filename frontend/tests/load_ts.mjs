// Loads one of the page's TypeScript modules in Node for a test of its own logic: the module
// and the page's modules it imports are turned into JavaScript with the page's own TypeScript
// (types dropped, nothing checked: the page's build checks them) and imported from a
// temporary folder; the packages it imports (vue) are the page's own. A module that needs a
// browser or a stylesheet to load cannot be loaded this way: such needs are handed to the
// module under test instead.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, posix, resolve } from 'node:path'
import { pathToFileURL } from 'node:url'
import ts from 'typescript'

const SOURCES = resolve(import.meta.dirname, '..', 'src')
// Import specifiers of the transpiled output: static, re-exports and dynamic.
const SPECIFIER = /(\bfrom\s*|\bimport\s*\(?\s*)(['"])([^'"]+)\2/g

// Writes the module `name` (a path below src/ without ".ts") and what it imports into dir.
function transpileInto(dir, name, written) {
  if (written.has(name)) return
  written.add(name)
  const source = readFileSync(join(SOURCES, `${name}.ts`), 'utf8')
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  })
  const output = outputText.replace(SPECIFIER, (_all, lead, quote, spec) => {
    if (spec.startsWith('.')) {
      transpileInto(dir, posix.join(posix.dirname(name), spec), written)
      return `${lead}${quote}${spec}.mjs${quote}`
    }
    return `${lead}${quote}${import.meta.resolve(spec)}${quote}`
  })
  const file = join(dir, `${name}.mjs`)
  mkdirSync(dirname(file), { recursive: true })
  writeFileSync(file, output)
}

export async function loadPageModule(name) {
  const dir = mkdtempSync(join(tmpdir(), 'velmorin-page-'))
  try {
    transpileInto(dir, name, new Set())
    return await import(pathToFileURL(join(dir, `${name}.mjs`)).href)
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
}
