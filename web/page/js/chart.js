// SPDX-License-Identifier: GPL-3.0-or-later
// The speed and direction charts, drawn on canvases (no library to download or keep up to
// date). Each chart notes what it drew in data attributes, for tests and for the curious.
import { $, css } from './dom.js';
import * as units from './units.js';
import { timeTicks } from './time.js';

// A canvas sized for the screen's pixels, cleared, with the axes' font and colours.
export function prepare(canvas) {
  const r = canvas.getBoundingClientRect();
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Math.max(1, Math.round(r.width * dpr));
  canvas.height = Math.max(1, Math.round(r.height * dpr));
  const g = canvas.getContext('2d');
  g.setTransform(dpr, 0, 0, dpr, 0, 0);
  g.clearRect(0, 0, r.width, r.height);
  const px = document.body.classList.contains('kiosk') ? 16 : 11;
  g.font = `${px}px system-ui, sans-serif`;
  g.fillStyle = css('--muted');
  g.strokeStyle = css('--line');
  return [g, r.width, r.height, px];
}

// A round step (1, 2, 2.5 or 5 times a power of ten; whole numbers for Beaufort) giving at
// most `most` steps up to `top`.
export function roundStep(top, most, whole = false) {
  const raw = Math.max(top / most, whole ? 1 : 1e-3);
  const power = 10 ** Math.floor(Math.log10(raw));
  const factors = whole && power < 10 ? [1, 2, 5, 10] : [1, 2, 2.5, 5, 10];
  return factors.map((f) => f * power).find((s) => s >= raw - 1e-9);
}

const decimals = (step) => (Number.isInteger(step) ? 0 : Number.isInteger(step * 10) ? 1 : 2);

function timeAxis(g, w, h, x0, t0, t1, canvas) {
  const ticks = timeTicks(t0, t1, Math.max(2, Math.floor((w - x0) / 90)));
  const X = (t) => x0 + ((w - x0 - 6) * (t - t0)) / (t1 - t0);
  g.textAlign = 'center';
  for (const tick of ticks) {
    const half = g.measureText(tick.label).width / 2;
    const x = Math.min(Math.max(X(tick.t), x0 + half), w - half - 2);
    g.fillText(tick.label, x, h - 4);
  }
  canvas.dataset.ticks = JSON.stringify(ticks.map((tick) => [tick.t, tick.label]));
}

// The speed axis's round steps, with grid lines.
function speedAxis(g, canvas, { x0, w, top, bottom, px, vmax, step }) {
  g.textAlign = 'right';
  const steps = [];
  for (let i = 0; i * step <= vmax + 1e-9; i++) {
    const v = i * step;
    const y = bottom - ((bottom - top) * v) / vmax;
    g.beginPath();
    g.moveTo(x0, y);
    g.lineTo(w - 6, y);
    g.stroke();
    const text = v.toFixed(decimals(step));
    g.fillText(text, x0 - 4, y + px / 3);
    steps.push(text);
  }
  canvas.dataset.speedTicks = JSON.stringify(steps);
}

// The band between each second's lull (or mean) and gust.
function drawBand(g, pts, gap, X, Y) {
  g.fillStyle = css('--gust');
  for (let i = 1; i < pts.length; i++) {
    const a = pts[i - 1];
    const b = pts[i];
    if (b.t - a.t > gap || a.gust === null || b.gust === null) continue;
    g.beginPath();
    g.moveTo(X(a.t), Y(a.gust));
    g.lineTo(X(b.t), Y(b.gust));
    g.lineTo(X(b.t), Y(b.lull ?? b.mean));
    g.lineTo(X(a.t), Y(a.lull ?? a.mean));
    g.closePath();
    g.fill();
  }
}

// A failed point (a live reading the station's check refused) is left out of the line, the band
// and the scale: the station left it out of every figure. History points already are.
const plotted = (p) => p.qc !== 'fail';

// A tile of diagonal lines in the suspect colour, repeated over suspect spans.
function hatchPattern(g) {
  const tile = document.createElement('canvas');
  tile.width = 8;
  tile.height = 8;
  const t = tile.getContext('2d');
  t.strokeStyle = css('--suspect');
  t.lineWidth = 1.5;
  t.beginPath();
  t.moveTo(-2, 10);
  t.lineTo(10, -2);
  t.stroke();
  return g.createPattern(tile, 'repeat');
}

// Suspect spans hatched over the plot's height, failed seconds as grey marks along its foot.
// `span` is a point's width in ms (a history point's step; a live second otherwise).
export function drawQuality(g, pts, X, top, bottom, canvas) {
  const hatch = hatchPattern(g);
  let spans = 0;
  let marks = 0;
  for (const p of pts) {
    const x = X(p.t);
    const w = Math.max(2, X(p.t + (p.span || 1000)) - x);
    if (p.qc === 'suspect' || p.suspect > 0) {
      g.fillStyle = hatch;
      g.fillRect(x, top, w, bottom - top);
      spans++;
    }
    if (p.qc === 'fail' || p.failed > 0) {
      g.fillStyle = css('--failed');
      g.fillRect(x, bottom - 7, w, 7);
      marks++;
    }
  }
  canvas.dataset.suspectSpans = String(spans);
  canvas.dataset.failedMarks = String(marks);
}

export function drawSpeed(series, range, alarmMps) {
  const canvas = $('speedChart');
  const [g, w, h, px] = prepare(canvas);
  const t1 = Date.now();
  const t0 = t1 - range * 1000;
  const x0 = px * 3.2;
  const top = 8;
  const bottom = h - px - 8;
  const shown = series.filter((p) => p.t >= t0);
  const pts = shown.filter(plotted);
  let max = 1;
  for (const p of pts) max = Math.max(max, p.gust ?? p.mean);
  // The alarm line is drawn when it is near the wind; far above, it would flatten the chart.
  const showAlarm = alarmMps && alarmMps <= max * 2;
  if (showAlarm) max = Math.max(max, alarmMps * 1.05);
  const whole = units.isBeaufort();
  const step = roundStep(units.convert(max * 1.05), 4, whole);
  const vmax = Math.max(step, Math.ceil(units.convert(max * 1.05) / step - 1e-9) * step);
  const X = (t) => x0 + ((w - x0 - 6) * (t - t0)) / (t1 - t0);
  const Y = (mps) => bottom - ((bottom - top) * units.convert(mps)) / vmax;
  speedAxis(g, canvas, { x0, w, top, bottom, px, vmax, step });
  timeAxis(g, w, h, x0, t0, t1, canvas);
  drawQuality(g, shown, X, top, bottom, canvas);
  const gap = Math.max(5000, (3 * range * 1000) / 720);
  drawBand(g, pts, gap, X, Y);
  g.strokeStyle = css('--accent');
  g.lineWidth = 2;
  g.beginPath();
  let prev = null;
  for (const p of pts) {
    if (!prev || p.t - prev.t > gap) g.moveTo(X(p.t), Y(p.mean));
    else g.lineTo(X(p.t), Y(p.mean));
    prev = p;
  }
  g.stroke();
  if (showAlarm) {
    g.strokeStyle = css('--bad');
    g.setLineDash([6, 4]);
    g.lineWidth = 1.5;
    g.beginPath();
    g.moveTo(x0, Y(alarmMps));
    g.lineTo(w - 6, Y(alarmMps));
    g.stroke();
    g.setLineDash([]);
  }
  canvas.dataset.points = String(pts.length);
  canvas.dataset.oldest = pts.length ? String(pts[0].t) : '';
}

export function drawDirection(series, range) {
  const canvas = $('dirChart');
  const [g, w, h, px] = prepare(canvas);
  const t1 = Date.now();
  const t0 = t1 - range * 1000;
  const x0 = px * 3.2;
  const top = 6;
  const bottom = h - px - 8;
  const X = (t) => x0 + ((w - x0 - 6) * (t - t0)) / (t1 - t0);
  const Y = (d) => top + ((bottom - top) * d) / 360;
  g.textAlign = 'right';
  ['N', 'E', 'S', 'W', 'N'].forEach((l, i) => {
    const y = Y(i * 90);
    g.beginPath();
    g.moveTo(x0, y);
    g.lineTo(w - 6, y);
    g.stroke();
    g.fillText(l, x0 - 4, y + px / 3);
  });
  timeAxis(g, w, h, x0, t0, t1, canvas);
  drawQuality(
    g,
    series.filter((p) => p.t >= t0),
    X,
    top,
    bottom,
    canvas,
  );
  g.fillStyle = css('--accent');
  let n = 0;
  for (const p of series) {
    if (p.t < t0 || p.dir === null || p.dir === undefined || !plotted(p)) continue;
    g.fillRect(X(p.t) - 1, Y(p.dir) - 1, 2.5, 2.5);
    n++;
  }
  canvas.dataset.points = String(n);
}
