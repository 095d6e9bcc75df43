// The page's own folder picker over a Windows host: "/" lists the drives, a drive opens at
// its root ("C:\"), names below it are joined with "\", and climbing leads back to the
// drives. The listings are a Windows host's, served in place of the Linux backend's.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { closeBrowser, startSession } from '../lib/session.mjs'
import { until } from '../lib/ui.mjs'

after(closeBrowser)

const windowsHost = {
  '/': { dirs: ['C:', 'D:'], files: [] },
  'C:\\': { dirs: ['Users'], files: ['pagefile.sys'] },
  // "C:" alone: the host lists the drive's root.
  'C:': { dirs: ['Users'], files: ['pagefile.sys'] },
  'C:\\Users': { dirs: ['张 三'], files: [] },
  'C:\\Users\\张 三': { dirs: ['照片 2024'], files: ['a.txt'] },
  'C:\\Users\\张 三\\照片 2024': { dirs: [], files: [] },
  'D:\\': { dirs: ['备份'], files: [] },
}

test('the page\'s folder picker walks a Windows host\'s drives', async (t) => {
  const s = await startSession(t, { open: false })
  const asked = []
  await s.context.route('**/api/fs/list', async (route) => {
    const { path } = route.request().postDataJSON()
    asked.push(path)
    const listing = windowsHost[path]
    if (listing) await route.fulfill({ json: listing })
    else await route.fulfill({ status: 400, json: { error: `no folder ${path}` } })
  })
  const page = await s.open()
  const pane = page.locator('#pane-folder')
  await pane.getByRole('button', { name: '浏览', exact: true }).first().click()
  const dialog = page.locator('.path-picker').filter({ hasText: '选择源目录' })
  await dialog.waitFor()
  const where = dialog.locator('.bar input')
  const at = async (path) => until(async () => (await where.inputValue()) === path, { what: `the picker at ${path}` })
  const enter = async (name) => {
    await dialog.locator('.entry.dir').getByText(name, { exact: true }).click()
  }
  const up = async () => dialog.getByRole('button', { name: '上一级', exact: true }).click()

  await at('/')
  await enter('C:')
  await at('C:\\')
  await enter('Users')
  await at('C:\\Users')
  await enter('张 三')
  await at('C:\\Users\\张 三')
  await enter('照片 2024')
  await at('C:\\Users\\张 三\\照片 2024')
  for (const above of ['C:\\Users\\张 三', 'C:\\Users', 'C:\\', '/']) {
    await up()
    await at(above)
  }
  await enter('D:')
  await at('D:\\')
  // Typed without its backslash, a drive is still the drive's root for what comes below.
  await where.fill('C:')
  await where.press('Enter')
  await until(async () => asked.at(-1) === 'C:', { what: 'the typed drive to be asked for' })
  await enter('Users')
  await at('C:\\Users')
  await enter('张 三')
  await at('C:\\Users\\张 三')
  await dialog.getByRole('button', { name: '选择此文件夹', exact: true }).click()

  const source = pane.getByPlaceholder('可手动输入，或点击浏览/拖拽文件夹')
  await until(async () => (await source.inputValue()) === 'C:\\Users\\张 三', { what: 'the source to be set' })
  assert.deepEqual(asked, [
    '/', 'C:\\', 'C:\\Users', 'C:\\Users\\张 三', 'C:\\Users\\张 三\\照片 2024',
    'C:\\Users\\张 三', 'C:\\Users', 'C:\\', '/', 'D:\\', 'C:', 'C:\\Users', 'C:\\Users\\张 三',
  ])
})
