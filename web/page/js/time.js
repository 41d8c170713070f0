// SPDX-License-Identifier: GPL-3.0-or-later
// Clock times in the station's time zone, and round, unique ticks for the time axes.

let zone; // the station's time zone; the browser's until the station says

export function setZone(name) {
  zone = name || undefined;
}

function formatter(options) {
  try {
    return new Intl.DateTimeFormat(undefined, { ...options, timeZone: zone });
  } catch {
    return new Intl.DateTimeFormat(undefined, options);
  }
}

const Clock = { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' };
const ClockSeconds = { ...Clock, second: '2-digit' };
const Day = { day: 'numeric', month: 'short' };
const Month = { month: 'short' };
const MonthYear = { month: 'short', year: 'numeric' };

export function timeText(date, long) {
  return formatter(long ? { ...Day, ...Clock } : Clock).format(date);
}

// The zone's calendar fields of time `t` (ms).
function fields(t) {
  const parts = formatter({
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    hour: 'numeric',
    minute: 'numeric',
    second: 'numeric',
    hourCycle: 'h23',
  }).formatToParts(new Date(t));
  const out = {};
  for (const p of parts) if (p.type !== 'literal') out[p.type] = Number(p.value);
  return out;
}

// How far the zone's clock is ahead of UTC at `t`, in ms.
function offsetAt(t) {
  const f = fields(t);
  const local = Date.UTC(f.year, f.month - 1, f.day, f.hour % 24, f.minute, f.second);
  return local - Math.floor(t / 1000) * 1000;
}

const Second = 1000;
const Minute = 60 * Second;
const Hour = 60 * Minute;
const DayMs = 24 * Hour;
const Steps = [
  ...[1, 2, 5, 10, 15, 30].map((n) => n * Second),
  ...[1, 2, 5, 10, 15, 30].map((n) => n * Minute),
  ...[1, 2, 3, 6, 12].map((n) => n * Hour),
  ...[1, 2, 7, 14].map((n) => n * DayMs),
];

// Ticks between t0 and t1 (ms), at most `most` of them: at whole multiples of a round step on
// the station's clock (whole months past a few weeks), each label written once, a tick on a
// new day labelled with the date. [{t, label}]
export function timeTicks(t0, t1, most) {
  const step = Steps.find((s) => (t1 - t0) / s <= most);
  return step ? stepTicks(t0, t1, step) : monthTicks(t0, t1, most);
}

function stepTicks(t0, t1, step) {
  const ticks = [];
  const seen = new Set();
  let lastDay = null;
  const clock = formatter(step < Minute ? ClockSeconds : Clock);
  const day = formatter(Day);
  for (let local = Math.ceil((t0 + offsetAt(t0)) / step) * step; ; local += step) {
    const t = local - offsetAt(local - offsetAt(t0));
    if (t > t1) break;
    if (t < t0) continue;
    const date = new Date(t);
    const dayText = day.format(date);
    const newDay = lastDay !== null && dayText !== lastDay;
    let label = step >= DayMs || newDay ? dayText : clock.format(date);
    if (seen.has(label)) label = `${dayText} ${clock.format(date)}`;
    if (seen.has(label)) continue;
    seen.add(label);
    ticks.push({ t, label });
    lastDay = dayText;
  }
  return ticks;
}

function monthTicks(t0, t1, most) {
  const start = fields(t0);
  const months = (t1 - t0) / (30 * DayMs);
  const every = [1, 2, 3, 6, 12].find((n) => months / n <= most) || 12;
  const ticks = [];
  let year = start.year;
  let month = start.month; // 1..12: the first whole month after t0
  for (;;) {
    month += 1;
    if (month > 12) {
      month = 1;
      year += 1;
    }
    if ((month - 1) % every !== 0) continue;
    const guess = Date.UTC(year, month - 1, 1);
    const t = guess - offsetAt(guess);
    if (t > t1) break;
    const date = new Date(t);
    const label = formatter(month === 1 ? MonthYear : Month).format(date);
    ticks.push({ t, label });
  }
  return ticks;
}
