// Prints the gzip-compressed size of the built script and style sheets and fails the build
// when together they pass the page's budget.
import { readdirSync, readFileSync } from 'node:fs'
import { gzipSync } from 'node:zlib'
import { join } from 'node:path'

const BUDGET_KB = 450
const assets = join(import.meta.dirname, '..', 'dist', 'assets')

let total = 0
for (const name of readdirSync(assets).sort()) {
  if (!/\.(js|css)$/.test(name)) continue
  const gz = gzipSync(readFileSync(join(assets, name)), { level: 9 }).length
  total += gz
  console.log(`  ${name}: ${(gz / 1024).toFixed(1)} KB gzip`)
}
console.log(`page JS+CSS: ${(total / 1024).toFixed(1)} KB gzip (budget ${BUDGET_KB} KB)`)
if (total > BUDGET_KB * 1024) {
  console.error(`the page is over its budget of ${BUDGET_KB} KB gzip`)
  process.exit(1)
}
