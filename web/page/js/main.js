// SPDX-License-Identifier: GPL-3.0-or-later
// The station's live page: one event stream for the live values, the JSON API for history,
// rose and records. This module wires the parts together.
import { $, api, inPage, params, token } from './dom.js';
import * as units from './units.js';
import { setZone } from './time.js';
import { drawSpeed, drawDirection } from './chart.js';
import { drawDial } from './dial.js';
import { drawRose } from './rose.js';
import { showNetworks, showRecords } from './panels.js';
import { currentReading, listen, openStream, showAge, showCurrent } from './live.js';
import { startAviation } from './aviation.js';
import { setUpSurvey } from './survey.js';
import { loadWork } from './work.js';

if (params.has('kiosk')) document.body.classList.add('kiosk');
if (token) $('apiLink').hidden = true;

units.setTables(inPage('units'));
const picker = $('unitPicker');
for (const u of units.choices()) picker.add(new Option(u.label, u.key));

let range = 600; // seconds shown by the charts
// [{t, mean, gust, lull, dir, qc | failed, suspect, span}], oldest first: a live point has the
// flag of its reading, a history point the counts of its span's flagged seconds.
let series = [];
let alarmMps = null;
const live = () => range <= 3600;

function drawCharts() {
  drawSpeed(series, range, alarmMps);
  drawDirection(series, range);
}

let chartQueued = false;
function scheduleCharts() {
  if (chartQueued) return;
  chartQueued = true;
  requestAnimationFrame(() => {
    chartQueued = false;
    drawCharts();
  });
}

// A whole second judged after its readings were shown: its points take the flag.
function markSecond(q) {
  for (let i = series.length - 1; i >= 0 && series[i].t >= q.t; i--)
    if (series[i].t < q.t + 1000) series[i] = { ...series[i], qc: q.qc };
  scheduleCharts();
}

function addLive(p) {
  if (!live() || !isFinite(p.t)) return;
  const last = series[series.length - 1];
  if (last && p.t <= last.t) {
    if (p.t !== last.t) return;
    series[series.length - 1] = p;
  } else series.push(p);
  const from = Date.now() - range * 1000;
  while (series.length && series[0].t < from - 60000) series.shift();
  scheduleCharts();
}

async function loadHistory() {
  try {
    const h = await api(`/api/v1/history?from=-${range}&to=now`);
    const points = h.points.map((p) => ({
      t: Date.parse(p.t),
      mean: p.mean,
      gust: p.gust ?? p.high,
      lull: p.lull ?? p.low,
      dir: p.direction,
      failed: p.failed || 0,
      suspect: p.suspect || 0,
      span: h.step_seconds * 1000,
    }));
    if (live()) {
      const lastT = points.length ? points[points.length - 1].t : 0;
      series = points.concat(series.filter((p) => p.t > lastT));
    } else series = points;
    drawCharts();
  } catch {
    // the next refresh tries again
  }
}

async function loadRose() {
  try {
    drawRose(await api('/api/v1/rose?from=-24h'));
  } catch {
    // tried again later
  }
}

async function loadRecords() {
  try {
    showRecords(await api('/api/v1/records'));
  } catch {
    // tried again later
  }
}

async function loadNetworks() {
  try {
    showNetworks((await api('/api/v1/station')).networks);
  } catch {
    // tried again later
  }
}

async function loadStation() {
  // Both at once: the first value does not wait for the station's description.
  const [station, now] = await Promise.allSettled([api('/api/v1/station'), api('/api/v1/current')]);
  if (now.status === 'fulfilled') {
    alarmMps = now.value.alarm_speed ? now.value.alarm_speed.mps : null;
    if (!currentReading()) showCurrent(now.value);
  }
  if (station.status === 'fulfilled') {
    const s = station.value;
    setZone(s.time_zone);
    const firmware = s.firmware ? ' · firmware ' + s.firmware : '';
    $('footer').textContent = `Ventaro ${s.version}${firmware} · ${s.time_zone}`;
    showNetworks(s.networks);
  }
}

// The unit: the one this browser remembers, else the station's own.
if (!units.choose(units.remembered())) units.choose('kn');
let unitFromStation = !units.remembered();
picker.value = units.chosenKey();
picker.addEventListener('change', () => {
  units.choose(picker.value, true);
  unitFromStation = false;
  const c = currentReading();
  if (c) showCurrent(c);
  drawCharts();
  loadRecords();
  loadRose();
});

listen({
  point: addLive,
  gap: loadHistory,
  quality: markSecond,
  first: (c) => {
    if (unitFromStation && c.units && units.choose(c.units.key)) picker.value = c.units.key;
  },
});

document.querySelectorAll('#ranges button').forEach((b) =>
  b.addEventListener('click', () => {
    document.querySelectorAll('#ranges button').forEach((o) => o.classList.toggle('on', o === b));
    range = Number(b.dataset.range);
    series = [];
    drawCharts();
    loadHistory();
  }),
);

// Canvases keep the colours they were drawn in: drawn again for a new size or colour scheme.
const redraw = () => {
  drawCharts();
  drawDial(currentReading());
};
window.addEventListener('resize', redraw);
matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
  redraw();
  loadRose();
});
setInterval(showAge, 500);
setInterval(() => {
  if (!live()) loadHistory();
  else scheduleCharts();
  loadNetworks();
}, 60000);
setInterval(() => {
  loadRose();
  loadRecords();
}, 300000);
setInterval(scheduleCharts, 1000);
setInterval(loadWork, 5000);
loadWork();

// The reading the station put in the page: on screen before any request of this script.
const inPageReading = inPage('reading');
if (inPageReading) showCurrent(inPageReading);
loadStation().then(() => {
  loadHistory();
  loadRose();
  loadRecords();
});
openStream();
startAviation();
setUpSurvey();
