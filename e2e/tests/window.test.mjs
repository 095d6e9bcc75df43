// The main window: settings, about, the update check, quitting, the banner, the recovery offer
// after a restart (also for a task the scan has started), the shutdown notices, the kit's texts in
// Chinese with the tab's icon, and the notice of a task's end while the page is in the background.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join, resolve } from 'node:path'
import { closeBrowser, skippedUnlessOffline, startSession } from '../lib/session.mjs'
import { shutdownCalls } from '../lib/app.mjs'
import { countFiles, writeTree } from '../lib/tree.mjs'
import { largeTask, runUntilStored, smallTask, storedTask, waitSaved, waitStored } from '../lib/tasks.mjs'
import {
  boxMessage,
  clickBoxButton,
  showTab,
  until,
  waitBox,
  waitMessage,
  waitMessageStarting,
  waitRowStatus,
} from '../lib/ui.mjs'

after(closeBrowser)

const header = (page) => page.locator('.header')
const site = readFileSync(resolve(import.meta.dirname, '..', '..', 'frontend', 'src', 'site.ts'), 'utf8')
const siteValue = (key) => new RegExp(`${key}: '([^']+)'`).exec(site)[1]

async function switchOn(dialog, cls) {
  return (await dialog.locator(`.${cls}`).getAttribute('class')).includes('is-checked')
}

test('the settings dialog saves and reads back both settings', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  await header(page).getByRole('button', { name: '设置', exact: true }).click()
  const dialog = page.locator('.settings-dialog')
  await dialog.getByText('开机启动', { exact: true }).waitFor()
  assert.equal(await switchOn(dialog, 'auto-start'), true)
  assert.equal(await switchOn(dialog, 'auto-run-plans'), false)
  await dialog.getByText('开启后，Velmorin 将随系统自动启动', { exact: true }).waitFor()
  await dialog.getByText('开启后，软件启动时若有未完成的任务，会提示是否自动继续执行', { exact: true }).waitFor()
  await s.shot('dialog-settings')

  // Cancel discards a change.
  await dialog.locator('.auto-run-plans').click()
  await dialog.getByRole('button', { name: '取消', exact: true }).click()
  await dialog.waitFor({ state: 'hidden' })
  assert.deepEqual(await app.call('GetSettings'), { autoStart: true, autoRunPlans: false })

  await header(page).getByRole('button', { name: '设置', exact: true }).click()
  await dialog.waitFor()
  assert.equal(await switchOn(dialog, 'auto-run-plans'), false)
  await dialog.locator('.auto-start').click()
  await dialog.locator('.auto-run-plans').click()
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  assert.equal(await waitMessage(page, '设置已保存'), 'success')
  await dialog.waitFor({ state: 'hidden' })
  assert.deepEqual(await app.call('GetSettings'), { autoStart: false, autoRunPlans: true })

  await page.reload()
  await header(page).getByRole('button', { name: '设置', exact: true }).click()
  await dialog.waitFor()
  assert.equal(await switchOn(dialog, 'auto-start'), false)
  assert.equal(await switchOn(dialog, 'auto-run-plans'), true)
})

test('About shows the version and the maker\'s addresses', async (t) => {
  const s = await startSession(t)
  const { page } = s
  await header(page).getByRole('button', { name: '关于我们', exact: true }).click()
  const dialog = page.locator('.about-dialog')
  await dialog.getByText('软件版本号：v0.1.0', { exact: true }).waitFor()
  await dialog.getByText(`官网：${siteValue('makerWeb')}`, { exact: true }).waitFor()
  await dialog.getByText(`邮箱：${siteValue('makerEmail')}`, { exact: true }).waitFor()
  await s.shot('dialog-about')
})

test('an update check with no server reachable reports the failure', async (t) => {
  if (skippedUnlessOffline(t)) return
  const s = await startSession(t)
  const { page } = s
  await header(page).getByRole('button', { name: '检测升级', exact: true }).click()
  await waitMessageStarting(page, '检测更新失败: ', 60000)
  assert.equal(await page.locator('.update-dialog').isVisible(), false)
  await until(async () => !(await header(page).getByRole('button', { name: '检测升级' }).getAttribute('class')).includes('is-loading'), { what: 'the button to be free again' })
})

// The update check answered by the page's own route with version 0.2.0 over 0.1.0: no update
// server is reachable from the tests.
const offerUpdate = (page) =>
  page.route('**/api/call/CheckUpdate', (route) =>
    route.fulfill({
      status: 200,
      contentType: 'application/json',
      body: JSON.stringify({ result: { hasUpdate: true, localVersion: '0.1.0', remoteVersion: '0.2.0' } }),
    }),
  )

test('an update that cannot be fetched shows its stage, then closes with the reason', async (t) => {
  if (skippedUnlessOffline(t)) return
  const s = await startSession(t)
  const { page } = s
  // The update itself goes to the real backend, which reaches no server.
  await offerUpdate(page)
  await header(page).getByRole('button', { name: '检测升级', exact: true }).click()
  await clickBoxButton(await waitBox(page, '检测升级'), '立即升级')
  await page.locator('.update-dialog .update-stage').waitFor()
  await waitMessageStarting(page, '升级失败: ', 60000)
  await page.locator('.update-dialog').waitFor({ state: 'hidden' })
})

// The server's answer is the page's own (offerUpdate); the running task's name comes from
// the real backend.
test('the update confirmation names the tasks an update would stop', async (t) => {
  const s = await startSession(t)
  const { page, app, sandbox } = s
  const task = await largeTask(app, sandbox.work, '升级前的任务')
  await runUntilStored(app, task.id, 'running')
  await offerUpdate(page)
  await header(page).getByRole('button', { name: '检测升级', exact: true }).click()
  const box = await waitBox(page, '检测升级')
  assert.equal(
    await boxMessage(box),
    '发现新版本 v0.2.0（当前 v0.1.0），是否立即升级？\n升级过程中程序将自动退出并重启。\n' +
      '正在执行的任务将在升级时中断，重启后自动继续：升级前的任务',
  )
  await clickBoxButton(box, '暂不升级')
  assert.equal(await page.locator('.update-dialog').isVisible(), false)
  await app.call('CancelTask', task.id).catch(() => {})
})

test('quitting asks first and ends the program only when confirmed', async (t) => {
  const s = await startSession(t)
  const { page, app } = s
  await header(page).getByRole('button', { name: '退出程序', exact: true }).click()
  let box = await waitBox(page, '退出程序')
  assert.equal(await boxMessage(box), '确定退出 Velmorin 吗？\n未完成的任务可下次启动后从断点继续。')
  await s.shot('dialog-quit')
  await clickBoxButton(box, '取消')
  assert.equal(await app.call('GetAppVersion'), '0.1.0')

  await header(page).getByRole('button', { name: '退出程序', exact: true }).click()
  box = await waitBox(page, '退出程序')
  await clickBoxButton(box, '退出')
  const { code } = await app.exited
  assert.equal(code, 0)
})

test('hiding to the tray is accepted without a word, and the banner opens the advertiser', async (t) => {
  const s = await startSession(t)
  const { page, context } = s
  await header(page).getByRole('button', { name: '隐藏到托盘', exact: true }).click()
  await page.waitForTimeout(500)
  assert.equal(await page.locator('.el-message--error').count(), 0)

  const banner = page.getByAltText('广告')
  const box = await banner.boundingBox()
  assert.ok(box.width <= 1200)
  const natural = await banner.evaluate((img) => [img.naturalWidth, img.naturalHeight])
  assert.deepEqual(natural, [1200, 200])
  const [popup] = await Promise.all([context.waitForEvent('page'), banner.click()])
  await until(() => context.refused.some((u) => u.startsWith(siteValue('advertiserUrl'))), { what: 'the advertiser\'s address to be asked for' })
  await popup.close()
})

// A crash must find the run still going: a fast machine copies the usual large tree in about
// a second and a half.
const CRASHED_RUN_FILES = 100000

// The program takes the first connection of a page as the page being ready; a page that
// comes later than its 5 s of waiting still gets the offer, held for the first page.
test('after a crash the recovery offer continues the interrupted task', async (t) => {
  const s = await startSession(t)
  const { sandbox } = s
  await s.app.call('SaveSettings', { autoStart: false, autoRunPlans: true })
  const task = await largeTask(s.app, sandbox.work, '断点任务', CRASHED_RUN_FILES)
  await s.app.call('RunTaskNow', task.id)
  // The crash must come after the run was saved with some files done, or the restart has no
  // run to repair; read from the file alone, which tells it soonest.
  await waitSaved(sandbox, task.id, 'running', { filesDone: 100 })
  await s.restart({ crash: true })

  const page = await s.open()
  const box = await waitBox(page, '任务恢复', 20000)
  assert.equal(await boxMessage(box), '检测到未完成的任务：断点任务。是否从断点继续执行？')
  assert.equal((await storedTask(s.app, task.id)).status, 'interrupted')
  await s.shot('dialog-recover')
  await clickBoxButton(box, '继续执行')
  await showTab(page, '计划任务')
  await waitRowStatus(page, '断点任务', '已完成', 180000)
  assert.equal(countFiles(join(sandbox.work, '断点任务-dst')), task.count)
})

test('without the setting, a restart offers nothing but still marks the task interrupted', async (t) => {
  const s = await startSession(t)
  const task = await largeTask(s.app, s.sandbox.work, '不提示', CRASHED_RUN_FILES)
  await s.app.call('RunTaskNow', task.id)
  await waitSaved(s.sandbox, task.id, 'running', { filesDone: 100 })
  await s.restart({ crash: true })
  const page = await s.open()
  await showTab(page, '计划任务')
  await waitRowStatus(page, '不提示', '已中断')
  await page.waitForTimeout(1500)
  assert.equal(await page.locator('.el-message-box').count(), 0)
})

test('a finished task with the shutdown wish schedules a shutdown that the box cancels', async (t) => {
  const s = await startSession(t)
  const { page, sandbox } = s
  const src = writeTree(join(sandbox.work, 'shut-src'), { 'a.txt': 'a' })
  const pane = page.locator('#pane-folder')
  await pane.getByPlaceholder('可手动输入，或点击浏览/拖拽文件夹').fill(src)
  await pane.getByPlaceholder('可手动输入复制到的目的地').fill(join(sandbox.work, 'shut-dst'))
  await pane.getByText('执行完成后自动关机', { exact: true }).click()
  await pane.getByRole('button', { name: '立即执行', exact: true }).click()
  await waitMessage(page, '任务已开始执行')

  const box = await waitBox(page, '自动关机倒计时', 60000)
  assert.equal(await boxMessage(box), '任务已完成，系统将在 60 秒后自动关机。')
  await s.shot('dialog-shutdown')
  assert.equal(shutdownCalls(sandbox).length, 1)
  assert.match(shutdownCalls(sandbox)[0], /-P \+1/)
  await clickBoxButton(box, '取消关机')
  assert.equal(await waitMessage(page, '已取消关机'), 'success')
  assert.match(shutdownCalls(sandbox)[1], /-c/)
})

test('a finished task whose shutdown another unfinished task blocks shows the conflict', async (t) => {
  const s = await startSession(t)
  const { page, app, sandbox } = s
  const waiting = await smallTask(app, sandbox.work, '等着的')
  const running = await smallTask(app, sandbox.work, '跑完的')
  assert.equal(await app.call('SetShutdownAfter', waiting.id, true), true)
  assert.equal(await app.call('SetShutdownAfter', running.id, true), true)
  await app.call('RunTaskNow', running.id)
  assert.equal(await waitMessage(page, '存在其他勾选了完成后关机的未完成任务，已跳过自动关机', 60000), 'warning')
  await waitStored(app, running.id, 'done')
  assert.deepEqual(shutdownCalls(sandbox), [])
})

test('confirming the recovery offer for a task the scan has already started says it runs', async (t) => {
  const s = await startSession(t, { open: false })
  const { sandbox } = s
  await s.app.call('SaveSettings', { autoStart: false, autoRunPlans: true })
  const task = await largeTask(s.app, sandbox.work, '到点任务')
  // Due a moment after this run ends, so the next start finds it both offered and due.
  await s.app.call('ScheduleTask', task.id, new Date(Date.now() + 1500).toISOString())
  await s.app.stop()
  await new Promise((r) => setTimeout(r, 2500))
  await s.restart()

  const page = await s.open()
  const box = await waitBox(page, '任务恢复', 20000)
  assert.equal(await boxMessage(box), '检测到未完成的任务：到点任务。是否从断点继续执行？')
  // The scan starts it about a second after the start, while the box waits for the user.
  await waitStored(s.app, task.id, 'running', 20000)
  await clickBoxButton(box, '继续执行')
  assert.equal(await waitMessage(page, '任务 到点任务 已在执行中'), 'info')
  await page.waitForTimeout(500)
  assert.equal(await page.locator('.el-message--error').count(), 0, 'no failure is shown')
})

test('the page speaks Chinese throughout and the tab has the program\'s icon', async (t) => {
  const s = await startSession(t)
  const { page } = s
  const failed = []
  page.on('response', (r) => {
    if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`)
  })
  page.on('console', (m) => {
    if (m.type() === 'error') failed.push(m.text())
  })
  await page.reload()
  await page.getByText('Velmorin 文件复制助手').first().waitFor()
  const answer = await s.context.request.get(new URL('/favicon.ico', s.app.url).href)
  const bytes = await answer.body()
  assert.deepEqual(
    { status: answer.status(), type: answer.headers()['content-type'], head: [...bytes.subarray(0, 4)], size: bytes.length },
    { status: 200, type: 'image/x-icon', head: [0, 0, 1, 0], size: 766 },
  )
  await page.waitForTimeout(500)
  assert.deepEqual(failed, [])

  // The kit's own texts: a dialog's close button and a confirm box's buttons.
  await header(page).getByRole('button', { name: '设置', exact: true }).click()
  const dialog = page.locator('.settings-dialog')
  await dialog.getByText('开机启动', { exact: true }).waitFor()
  assert.equal(await dialog.locator('.el-dialog__headerbtn').getAttribute('aria-label'), '关闭此对话框')
  await dialog.getByRole('button', { name: '取消', exact: true }).click()
  await dialog.waitFor({ state: 'hidden' })
})

test('with "任务完成时通知" on, a task that ends while the page is in the background is told', async (t) => {
  const s = await startSession(t)
  const { app, page, sandbox } = s
  // The browser's notifications, recorded instead of shown; the page has lost the focus.
  await page.addInitScript(() => {
    window.__notices = []
    window.Notification = class {
      static permission = 'granted'
      static requestPermission() {
        return Promise.resolve('granted')
      }
      constructor(title, options) {
        window.__notices.push({ title, body: options?.body })
      }
    }
    document.hasFocus = () => false
  })
  await page.reload()
  await header(page).getByRole('button', { name: '设置', exact: true }).click()
  const dialog = page.locator('.settings-dialog')
  await dialog.getByText('任务完成时通知', { exact: true }).waitFor()
  assert.equal(await switchOn(dialog, 'notify-on-finish'), false)
  await dialog.locator('.notify-on-finish').click()
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  assert.equal(await waitMessage(page, '设置已保存'), 'success')
  assert.deepEqual(await app.call('GetSettings'), { autoStart: true, autoRunPlans: false, notifyOnFinish: true })

  const task = await smallTask(app, sandbox.work, '通知我')
  await runUntilStored(app, task.id, 'done')
  const notices = await until(async () => {
    const list = await page.evaluate(() => window.__notices)
    return list.length > 0 ? list : null
  }, { what: 'a notice' })
  // The run's own counts, from its record: three files, 6 bytes.
  assert.equal(notices.length, 1)
  assert.equal(notices[0].title, 'Velmorin')
  assert.match(notices[0].body, /^任务「通知我」完成：3 个文件，6 B，用时 \d+ 秒$/)
})
