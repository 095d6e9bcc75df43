// Every method the page's typed calls know is one the backend's method table offers.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { test } from 'node:test'

const here = import.meta.dirname
const page = readFileSync(resolve(here, '..', 'src', 'methods.ts'), 'utf8')
const backend = readFileSync(resolve(here, '..', '..', 'src', 'app', 'methods.cpp'), 'utf8')

test('the page calls only methods the backend has', () => {
  const offered = new Set([...backend.matchAll(/\.Add\(\s*"(\w+)"/g)].map((m) => m[1]))
  const commands = page.match(/export type TaskCommand =([^/]*?)\n\n/)[1]
  const called = [
    ...[...commands.matchAll(/'(\w+)'/g)].map((m) => m[1]),
    ...[...page.matchAll(/^ {2}(\w+): \[\[/gm)].map((m) => m[1]),
  ]
  assert.ok(called.length > 20, `read ${called.length} names`)
  assert.ok(offered.size > 20, `read ${offered.size} names`)
  assert.deepEqual(called.filter((name) => !offered.has(name)), [])
})
