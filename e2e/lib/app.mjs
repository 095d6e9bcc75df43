// Starts the real Velmorin binary in browser mode on a sandbox of its own: its config, home and
// temporary folders are fresh, and a fake `shutdown` that only records its arguments comes first
// on PATH. Nothing here touches the user's folders.
import { spawn } from 'node:child_process'
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync, chmodSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { createInterface } from 'node:readline'
import { request } from 'node:http'

const ROOT = resolve(import.meta.dirname, '..', '..')
export const BINARY = process.env.VELMORIN_BIN ?? join(process.env.BUILD_DIR ?? join(ROOT, 'build'), 'src', 'velmorin')
const LISTENING = /^Velmorin listening on (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9A-Za-z_-]+))\s*$/

/** A fresh sandbox: config, home, tmp, a bin folder with the fake shutdown, and a work folder. */
export function makeSandbox() {
  const root = mkdtempSync(join(tmpdir(), 'velmorin-e2e-'))
  const dirs = {
    root,
    config: join(root, 'config'),
    home: join(root, 'home'),
    tmp: join(root, 'tmp'),
    bin: join(root, 'bin'),
    work: join(root, 'work'),
    shutdownLog: join(root, 'shutdown.log'),
  }
  for (const d of [dirs.config, dirs.home, dirs.tmp, dirs.bin, dirs.work]) mkdirSync(d, { recursive: true })
  const fake = join(dirs.bin, 'shutdown')
  writeFileSync(fake, `#!/bin/sh\necho "$*" >> '${dirs.shutdownLog}'\nexit 0\n`)
  chmodSync(fake, 0o755)
  return dirs
}

/** The arguments each call of the fake shutdown received, one line per call. */
export function shutdownCalls(sandbox) {
  if (!existsSync(sandbox.shutdownLog)) return []
  return readFileSync(sandbox.shutdownLog, 'utf8').split('\n').filter(Boolean)
}

/**
 * Starts the binary on the sandbox and waits for its address line. The returned app knows
 * its address, its token and how to stop.
 */
export async function startApp(sandbox, { timeoutMs = 20000 } = {}) {
  if (!existsSync(BINARY)) throw new Error(`no binary at ${BINARY}: build it first`)
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: sandbox.config,
    HOME: sandbox.home,
    TMPDIR: sandbox.tmp,
    PATH: `${sandbox.bin}:${process.env.PATH}`,
  }
  delete env.DISPLAY
  delete env.WAYLAND_DISPLAY
  const child = spawn(BINARY, ['--headless', '--no-browser', '--port', '0'], {
    env,
    cwd: sandbox.work,
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  const stderr = []
  child.stderr.on('data', (d) => {
    stderr.push(d.toString())
    if (process.env.VELMORIN_E2E_VERBOSE) process.stderr.write(`[velmorin] ${d}`)
  })
  const exited = new Promise((res) => child.once('exit', (code, signal) => res({ code, signal })))

  const lines = createInterface({ input: child.stdout })
  const first = await new Promise((res, rej) => {
    const timer = setTimeout(() => rej(new Error(`no address line within ${timeoutMs} ms; stderr:\n${stderr.join('')}`)), timeoutMs)
    lines.once('line', (line) => {
      clearTimeout(timer)
      res(line)
    })
    exited.then(({ code, signal }) => {
      clearTimeout(timer)
      rej(new Error(`velmorin exited (${code ?? signal}) before its address line; stderr:\n${stderr.join('')}`))
    })
  })
  lines.on('line', () => {})
  const m = LISTENING.exec(first)
  if (!m) {
    child.kill('SIGKILL')
    throw new Error(`unexpected first line: ${JSON.stringify(first)}`)
  }
  const app = {
    url: m[1],
    origin: `http://127.0.0.1:${m[2]}`,
    port: Number(m[2]),
    token: m[3],
    sandbox,
    child,
    stderr,
    exited,
    /** Calls a method of App directly, as the page would; resolves {status, body}. */
    api(method, ...args) {
      return post(app, `/api/call/${method}`, args)
    },
    /** Like api, but throws on anything but 200 and gives the result. */
    async call(method, ...args) {
      const { status, body } = await app.api(method, ...args)
      if (status !== 200) throw new Error(`${method}: ${status} ${JSON.stringify(body)}`)
      return body.result
    },
    /** Asks the program to quit (SIGTERM) and waits for it; kills it after the grace time. */
    async stop(graceMs = 15000) {
      if (child.exitCode !== null || child.signalCode !== null) return exited
      child.kill('SIGTERM')
      const timer = setTimeout(() => child.kill('SIGKILL'), graceMs)
      const result = await exited
      clearTimeout(timer)
      return result
    },
    /** Ends the program at once, as a crash would. */
    async kill() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL')
      return exited
    },
  }
  return app
}

// One connection per call: a kept-alive connection that the server closed while the test was
// busy writing files would fail the next call for no fault of the program.
function post(app, path, body) {
  const data = Buffer.from(JSON.stringify(body))
  return new Promise((resolve, reject) => {
    const req = request(
      `${app.origin}${path}`,
      {
        method: 'POST',
        agent: false,
        headers: {
          'Content-Type': 'application/json',
          'Content-Length': data.length,
          'X-Velmorin-Token': app.token,
        },
      },
      (res) => {
        const chunks = []
        res.on('data', (c) => chunks.push(c))
        res.on('end', () => {
          let parsed = null
          try {
            parsed = JSON.parse(Buffer.concat(chunks).toString('utf8'))
          } catch {
            parsed = null
          }
          resolve({ status: res.statusCode, body: parsed })
        })
        res.on('error', reject)
      },
    )
    req.on('error', reject)
    req.end(data)
  })
}

export function removeSandbox(sandbox) {
  rmSync(sandbox.root, { recursive: true, force: true })
}
