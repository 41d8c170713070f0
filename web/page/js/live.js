// SPDX-License-Identifier: GPL-3.0-or-later
// The live values: one event stream, reconnected by the browser (a closed one is opened again
// with the last event's id, so the station replays what was missed), and the figures on screen
// with how old they are.
import { $, token } from './dom.js';
import * as units from './units.js';
import { drawDial } from './dial.js';

// A reading older than this is stale, as the station itself says.
const StaleSeconds = 10;

let current = null;
let receivedAt = 0;
let lastEventId = '';
let source = null;
let streamOpen = false;
let shown = 0;
const listeners = { point: () => {}, gap: () => {}, first: () => {} };

export const currentReading = () => current;

// `point({t, mean, gust, lull, dir})` for every second that arrives, `gap()` when the station
// cannot replay what was missed, `first(reading)` for the first reading shown.
export function listen(handlers) {
  Object.assign(listeners, handlers);
}

export function showCurrent(c) {
  current = c;
  receivedAt = performance.now();
  if (!shown++) {
    performance.mark('first-value');
    listeners.first(c);
  }
  showName(c);
  $('speed').textContent = c.speed ? units.format(c.speed.mps) : '–';
  $('unit').textContent = units.label();
  $('direction').textContent = c.direction ? `${c.direction.point} ${c.direction.degrees}°` : '–';
  $('gust').textContent = units.withUnit(c.gust_3s);
  $('lull').textContent = units.withUnit(c.lull_3s);
  $('mean2').textContent = units.withUnit(c.mean_2min);
  $('mean10').textContent = units.withUnit(c.mean_10min);
  $('beaufort').textContent = c.beaufort ? `${c.beaufort.force} · ${c.beaufort.name}` : '–';
  const badge = $('connection');
  badge.textContent = c.connection_text;
  badge.className = 'badge ' + (c.connection === 'connected' ? 'live' : 'bad');
  $('alarm').hidden = !c.alarm;
  drawDial(c);
  showAge();
  if (c.speed && c.time)
    listeners.point({
      t: Date.parse(c.time),
      mean: c.speed.mps,
      gust: c.gust_3s ? c.gust_3s.mps : null,
      lull: c.lull_3s ? c.lull_3s.mps : null,
      dir: c.direction ? c.direction.degrees : null,
    });
}

// The station's name as the page's title; without one, how to give it one.
function showName(c) {
  if (c.station_named === false) {
    $('name').textContent = 'Wind';
    $('nameHint').hidden = false;
    document.title = 'Wind';
  } else if (c.station) {
    $('name').textContent = c.station;
    $('nameHint').hidden = true;
    document.title = c.station;
  }
}

function ageNow() {
  if (!current || current.age_seconds === null) return null;
  return Math.max(0, current.age_seconds + (performance.now() - receivedAt) / 1000);
}

export function showAge() {
  if (!current) return;
  const age = ageNow();
  const old = age !== null && age > StaleSeconds;
  const board = current.connection === 'connected';
  const stale = age === null || old || !board || !streamOpen;
  $('age').textContent = age === null ? '' : age < 1.5 ? 'now' : `${Math.round(age)} s ago`;
  document.body.classList.toggle('stale-data', stale);
  const banner = $('stale');
  banner.hidden = !stale;
  if (!stale) return;
  if (!streamOpen) banner.textContent = 'Reconnecting to the station…';
  else if (age === null) banner.textContent = 'No reading from the board yet.';
  else if (old) {
    const text = age < 120 ? `${Math.ceil(age)} s` : `${Math.round(age / 60)} min`;
    banner.textContent = `Stale: the last reading is ${text} old.`;
  } else banner.textContent = `${current.connection_text}: the figures may not be current.`;
}

export function openStream() {
  const q = new URLSearchParams();
  if (token) q.set('token', token);
  if (lastEventId) q.set('lastEventId', lastEventId);
  const url = '/api/v1/events' + ([...q].length ? '?' + q : '');
  source = new EventSource(url);
  source.onopen = () => {
    streamOpen = true;
    showAge();
  };
  const keepId = (e) => {
    if (e.lastEventId) lastEventId = e.lastEventId;
  };
  source.addEventListener('current', (e) => {
    keepId(e);
    showCurrent(JSON.parse(e.data));
  });
  source.addEventListener('seconds', (e) => {
    keepId(e);
    document.body.dataset.replays = String(Number(document.body.dataset.replays || 0) + 1);
    for (const s of JSON.parse(e.data))
      listeners.point({
        t: Date.parse(s.t),
        mean: s.mean,
        gust: s.max,
        lull: s.min,
        dir: s.direction ?? null,
      });
  });
  source.addEventListener('gap', () => listeners.gap());
  source.onerror = () => {
    streamOpen = false;
    showAge();
    $('connection').textContent = 'Reconnecting…';
    $('connection').className = 'badge bad';
    if (source.readyState === EventSource.CLOSED) {
      source = null;
      setTimeout(openStream, 2000);
    }
  };
}
