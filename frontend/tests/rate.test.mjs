// The list's speed and time left, worked out from recorded progress sequences.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import { loadPageModule } from './load_ts.mjs'

const { RateMeter } = await loadPageModule('rate')

const MiB = 1024 * 1024

// Records every 200 ms, as a run emits them, each [ms, bytesDone].
function feed(meter, records) {
  for (const [at, bytes] of records) meter.add(at, bytes)
  return meter
}
const steady = (fromMs, toMs, bytesPerMs, startBytes = 0) => {
  const out = []
  for (let at = fromMs; at <= toMs; at += 200) out.push([at, startBytes + (at - fromMs) * bytesPerMs])
  return out
}

test('a steady run reads its own speed and the time its remaining bytes take', () => {
  const m = feed(new RateMeter(), steady(0, 8000, 10 * MiB / 1000)) // 10 MiB/s
  assert.equal(Math.round(m.bytesPerSecond()), 10 * MiB)
  // 80 MiB done of 200: 120 MiB left at 10 MiB/s.
  assert.equal(Math.round(m.secondsLeft(200 * MiB)), 12)
})

test('the speed follows the last five seconds, not the whole run', () => {
  // 20 s at 1 MiB/s, then 10 s at 50 MiB/s: the earlier slow part is out of the window.
  const slow = steady(0, 20000, MiB / 1000)
  const fast = steady(20200, 30000, 50 * MiB / 1000, 20 * MiB + 200 * 50 * MiB / 1000)
  const m = feed(new RateMeter(), [...slow, ...fast])
  assert.ok(Math.abs(m.bytesPerSecond() - 50 * MiB) < MiB, `${m.bytesPerSecond()}`)
})

test('one large file landing at once is spread over the window', () => {
  // Nothing for 4 s, then 100 MiB in one record (a file copied whole between two emissions).
  const m = feed(new RateMeter(), [[0, 0], [2000, 0], [4000, 0], [4200, 100 * MiB]])
  assert.equal(Math.round(m.bytesPerSecond()), Math.round((100 * MiB * 1000) / 4200))
})

test('nothing is told before a second of records, nor a time left for a stalled run', () => {
  const m = feed(new RateMeter(), [[0, 0], [200, MiB], [400, 2 * MiB]])
  assert.equal(m.bytesPerSecond(), null)
  assert.equal(m.secondsLeft(10 * MiB), null)
  feed(m, steady(600, 7000, 0, 2 * MiB)) // stalled: no bytes for over 5 s
  assert.equal(m.bytesPerSecond(), 0)
  assert.equal(m.secondsLeft(10 * MiB), null)
})

test('a new run of the task (fewer bytes than before) starts a new measure', () => {
  const m = feed(new RateMeter(), steady(0, 6000, MiB / 1000))
  feed(m, [[6200, 0], [6400, 4 * MiB]])
  assert.equal(m.bytesPerSecond(), null) // 200 ms of the new run only
  feed(m, [[7400, 24 * MiB]])
  assert.equal(Math.round(m.bytesPerSecond()), 20 * MiB)
})
