// One test's world: a sandbox, the program running on it, and a fresh browser context with the
// page open. Everything is torn down when the test ends.
import { makeSandbox, removeSandbox, startApp } from './app.mjs'
import { launchBrowser, newContext, openPage, screenshot } from './browser.mjs'

let browser = null

export async function sharedBrowser() {
  browser ??= await launchBrowser()
  return browser
}

export async function closeBrowser() {
  await browser?.close()
  browser = null
}

/** Skips `t` outside the offline network namespace that 50-e2e.sh makes; true when skipped. */
export function skippedUnlessOffline(t) {
  if (process.env.VELMORIN_E2E_OFFLINE) return false
  t.skip('runs only inside the offline network namespace of scripts/test.d/50-e2e.sh')
  return true
}

/**
 * Starts a session for test `t`. With `open: false` the page is not opened yet (for tests
 * that prepare the program's data first).
 */
export async function startSession(t, { open = true, sandbox = null } = {}) {
  const box = sandbox ?? makeSandbox()
  const app = await startApp(box)
  const context = await newContext(await sharedBrowser())
  const session = {
    sandbox: box,
    app,
    context,
    page: null,
    /** Opens the page, or sends the open one to the current program's address. */
    async open() {
      if (!session.page) {
        session.page = await openPage(context, session.app)
      } else {
        await session.page.goto(session.app.url)
        await session.page.getByText('Velmorin 文件复制助手').first().waitFor()
      }
      return session.page
    },
    async shot(name) {
      if (session.page) await screenshot(session.page, name)
    },
    /** Stops the program and starts it again on the same data. */
    async restart({ crash = false } = {}) {
      if (crash) await session.app.kill()
      else await session.app.stop()
      session.app = await startApp(box)
      return session.app
    },
  }
  t.after(async () => {
    const errors = session.page?.errors ?? []
    await context.close().catch(() => {})
    await session.app.stop().catch(() => {})
    if (!sandbox) removeSandbox(box)
    if (errors.length > 0) throw new Error(`the page threw: ${errors.join('; ')}`)
  })
  if (open) await session.open()
  return session
}
