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
const listeners = { point: () => {}, gap: () => {}, first: () => {}, quality: () => {} };

export const currentReading = () => current;

// `point({t, mean, gust, lull, dir, qc})` for every second that arrives, `gap()` when the
// station cannot replay what was missed, `first(reading)` for the first reading shown,
// `quality({t, qc})` when the check judged a whole second other than pass (a spike is known
// only once the next second came, so after its reading was shown).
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
  showQuality(c.qc);
  drawDial(c);
  showAge();
  if (c.speed && c.time)
    listeners.point({
      t: Date.parse(c.time),
      mean: c.speed.mps,
      gust: c.gust_3s ? c.gust_3s.mps : null,
      lull: c.lull_3s ? c.lull_3s.mps : null,
      dir: c.direction ? c.direction.degrees : null,
      qc: worst(c.qc),
    });
}

// "pass", "suspect" or "fail": the worse of a verdict's speed and direction flags.
function worst(qc) {
  if (!qc) return 'pass';
  const flags = [qc.speed, qc.direction];
  return flags.includes('fail') ? 'fail' : flags.includes('suspect') ? 'suspect' : 'pass';
}

// The newest reading's flag when it is not pass, and today's share of good seconds.
function showQuality(qc) {
  const banner = $('quality');
  const flag = worst(qc);
  banner.hidden = flag === 'pass';
  banner.className = 'quality ' + flag;
  const why = qc && qc.reasons && qc.reasons.length ? ` (${qc.reasons.join(', ')})` : '';
  banner.textContent =
    flag === 'fail'
      ? `The last reading failed the station's check${why}: it is left out of the figures.`
      : `Suspect data${why}: the figures count it, marked.`;
  const share = qc ? qc.good_share_today : null;
  $('goodToday').textContent =
    share === null || share === undefined ? '' : `${(share * 100).toFixed(1)} % good today`;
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
        qc: s.qc ?? 'pass',
      });
  });
  source.addEventListener('quality', (e) => {
    const q = JSON.parse(e.data);
    listeners.quality({ t: Date.parse(q.t), qc: q.qc });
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
