// How the list writes a repeating schedule: each kind in words, with its next moment.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import { loadPageModule } from './load_ts.mjs'

const { repeatScheduleText, invalidRuleText } = await loadPageModule('repeat')

test('each kind of rule with its next moment', () => {
  // Local moments: the column writes local time.
  const cases = [
    [{ every: 'day', at: '02:00' }, new Date(2026, 11, 17, 2, 0), '每天 02:00，下次 12月17日 02:00'],
    [{ every: 'week', at: '02:00', weekdays: [1, 3] }, new Date(2026, 11, 21, 2, 0), '每周一、三 02:00，下次 12月21日 02:00'],
    [{ every: 'week', at: '23:05', weekdays: [6, 7] }, new Date(2027, 0, 2, 23, 5), '每周六、日 23:05，下次 1月2日 23:05'],
    [{ every: 'hours', hours: 6 }, new Date(2028, 1, 29, 8, 3), '每 6 小时，下次 2月29日 08:03'],
    [{ every: 'hours', hours: 168 }, null, '每 168 小时'],
  ]
  for (const [rule, next, text] of cases) assert.equal(repeatScheduleText(rule, next), text, JSON.stringify(rule))
})

test('a rule that cannot fire says so', () => {
  for (const rule of [
    { every: '' },
    { every: 'month', at: '02:00' },
    { every: 'day' },
    { every: 'week', at: '02:00', weekdays: [] },
    { every: 'week', at: '02:00', weekdays: [0] },
    { every: 'hours', hours: 0 },
  ]) {
    assert.equal(repeatScheduleText(rule, new Date(2026, 0, 1)), `${invalidRuleText}，下次 1月1日 00:00`, JSON.stringify(rule))
  }
})
