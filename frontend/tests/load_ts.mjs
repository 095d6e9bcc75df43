// Loads one of the page's TypeScript modules in Node for a test of its own logic: the module
// is turned into JavaScript with the page's own TypeScript (types dropped, nothing checked:
// the page's build checks them) and imported from a temporary file. Only modules without
// imports of their own can be loaded this way.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { pathToFileURL } from 'node:url'
import ts from 'typescript'

export async function loadPageModule(name) {
  const source = readFileSync(resolve(import.meta.dirname, '..', 'src', `${name}.ts`), 'utf8')
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
  })
  const dir = mkdtempSync(join(tmpdir(), 'velmorin-page-'))
  try {
    const file = join(dir, `${name}.mjs`)
    writeFileSync(file, outputText)
    return await import(pathToFileURL(file).href)
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
}
