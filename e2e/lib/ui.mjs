// Finding and driving the page's parts the way a user sees them: by their texts.
import assert from 'node:assert/strict'

const LONG = 30000

/** Waits for a transient message whose text is exactly `text`; returns its kind. */
export async function waitMessage(page, text, timeout = 10000) {
  const message = page.locator('.el-message').filter({ has: page.getByText(text, { exact: true }) }).first()
  await message.waitFor({ timeout })
  const cls = (await message.getAttribute('class')) ?? ''
  return /el-message--(\w+)/.exec(cls)?.[1] ?? ''
}

/** Waits for a message that begins with `prefix`; gives its whole text. */
export async function waitMessageStarting(page, prefix, timeout = 10000) {
  const message = page.locator('.el-message .el-message__content').filter({ hasText: prefix }).first()
  await message.waitFor({ timeout })
  const text = (await message.textContent()) ?? ''
  assert.ok(text.startsWith(prefix), `message ${JSON.stringify(text)} starts with ${JSON.stringify(prefix)}`)
  return text
}

export async function closeMessages(page) {
  await page.evaluate(() => document.querySelectorAll('.el-message').forEach((m) => m.remove()))
}

/** The confirm box with this title, once it shows. */
export async function waitBox(page, title, timeout = 10000) {
  const box = page
    .locator('.el-message-box')
    .filter({ has: page.locator('.el-message-box__title').getByText(title, { exact: true }) })
    .last()
  await box.waitFor({ timeout })
  return box
}

export async function boxMessage(box) {
  return ((await box.locator('.el-message-box__message').innerText()) ?? '').trim()
}

export async function clickBoxButton(box, name) {
  await box.getByRole('button', { name, exact: true }).click()
  await box.waitFor({ state: 'hidden' })
}

export async function showTab(page, label) {
  await page.getByRole('tab', { name: label, exact: true }).click()
}

/** The shown pane of the tabs. */
export function activePane(page) {
  return page.locator('.el-tab-pane:visible')
}

/** The task table's row that holds `name`. */
export function taskRow(page, name) {
  return page.locator('.tasks tr.task-row').filter({
    has: page.locator('td').nth(1).getByText(name, { exact: true }),
  })
}

export async function rowStatus(row) {
  return ((await row.locator('.status').textContent()) ?? '').trim()
}

/** The row's progress as "N%" (a finished bar shows an icon instead of its text). */
export async function rowPercent(row) {
  return `${await row.locator('.el-progress').getAttribute('aria-valuenow')}%`
}

/** The texts of the row's action buttons, in order. */
export async function rowButtons(row) {
  return (await row.locator('.actions .el-button').allTextContents()).map((t) => t.trim())
}

/** Waits until the row of `name` shows the status tag `status`. */
export async function waitRowStatus(page, name, status, timeout = LONG) {
  const row = taskRow(page, name)
  await row.locator('.status').getByText(status, { exact: true }).waitFor({ timeout })
  return row
}

/** Shows the task list and waits for the row of `name` to say it waits (待执行); gives the row. */
export async function showWaitingRow(page, name) {
  await showTab(page, '计划任务')
  return waitRowStatus(page, name, '待执行')
}

/** Polls fn until it returns a truthy value. */
export async function until(fn, { timeout = LONG, every = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout
  for (;;) {
    const value = await fn()
    if (value) return value
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`)
    await new Promise((r) => setTimeout(r, every))
  }
}

/** Chooses a moment in an Element Plus date-time input by typing it. */
export async function typeDateTime(input, text) {
  await input.click()
  await input.fill(text)
  await input.press('Enter')
}

/** Simulates the browser dropping file:// URIs on an element. */
export async function dropUris(page, locator, uris) {
  const handle = await locator.elementHandle()
  await page.evaluate(
    ({ el, list }) => {
      const dt = new DataTransfer()
      dt.setData('text/uri-list', list.join('\r\n'))
      const rect = el.getBoundingClientRect()
      const at = { bubbles: true, cancelable: true, dataTransfer: dt, clientX: rect.x + rect.width / 2, clientY: rect.y + rect.height / 2 }
      el.dispatchEvent(new DragEvent('dragover', at))
      el.dispatchEvent(new DragEvent('drop', at))
    },
    { el: handle, list: uris },
  )
}

export const fileUri = (path) => 'file://' + path.split('/').map(encodeURIComponent).join('/')
