// Debian's Chromium driven through playwright-core. Every request that is not for the loopback
// address is refused, so a test can never reach the network, whatever the page asks for.
import { chromium } from 'playwright-core'
import { mkdirSync } from 'node:fs'
import { join, resolve } from 'node:path'

export const CHROMIUM = process.env.VELMORIN_CHROMIUM ?? '/usr/bin/chromium'
export const SCREENSHOTS = resolve(import.meta.dirname, '..', 'screenshots')

export async function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-dev-shm-usage',
    ],
  })
}

function isLoopback(url) {
  try {
    const u = new URL(url)
    if (u.protocol === 'data:' || u.protocol === 'blob:' || u.protocol === 'about:') return true
    return u.hostname === '127.0.0.1' || u.hostname === 'localhost' || u.hostname === '[::1]'
  } catch {
    return false
  }
}

/** A fresh context (own cookies and storage) whose requests outside loopback are refused. */
export async function newContext(browser) {
  const context = await browser.newContext({
    viewport: { width: 1100, height: 760 },
    locale: 'zh-CN',
    acceptDownloads: false,
  })
  context.refused = []
  await context.route('**/*', (route) => {
    const url = route.request().url()
    if (isLoopback(url)) return route.continue()
    context.refused.push(url)
    return route.abort('blockedbyclient')
  })
  return context
}

/** Opens the app's address (the page takes the token from it) and waits for the page to stand. */
export async function openPage(context, app) {
  const page = await context.newPage()
  page.errors = []
  page.on('pageerror', (e) => page.errors.push(String(e)))
  await page.goto(app.url)
  await page.getByText('Velmorin 文件复制助手').first().waitFor()
  return page
}

export async function screenshot(page, name) {
  mkdirSync(SCREENSHOTS, { recursive: true })
  await page.screenshot({ path: join(SCREENSHOTS, `${name}.png`) })
}
