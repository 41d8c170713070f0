// SPDX-License-Identifier: GPL-3.0-or-later
// The wind rose of the last 24 hours: sixteen sectors stacked by speed class, rings labelled
// with the share of the time, and a legend of the classes in the viewer's unit.
import { $, css } from './dom.js';
import { prepare, roundStep } from './chart.js';
import * as units from './units.js';

const Colours = ['#9bd1ff', '#5aa7ff', '#2f7fe0', '#1f5fb0', '#f0a020', '#e05a20', '#b01010'];
const colour = (k) => Colours[Math.min(k, Colours.length - 1)];

export function drawRose(rose) {
  const canvas = $('rose');
  const [g, w, , px] = prepare(canvas);
  const cx = w / 2;
  const cy = w / 2;
  const R = w / 2 - px - 6;
  let max = 1;
  for (const s of rose.sectors) max = Math.max(max, s.total_percent);
  const step = roundStep(max, 3);
  const top = Math.ceil(max / step - 1e-9) * step;
  const rings = [];
  g.strokeStyle = css('--line');
  for (let i = 1; i * step <= top + 1e-9; i++) {
    const v = i * step;
    g.beginPath();
    g.arc(cx, cy, (R * v) / top, 0, 2 * Math.PI);
    g.stroke();
    rings.push(`${+v.toFixed(1)}%`);
  }
  rose.sectors.forEach((s) => {
    let acc = 0;
    const a = ((s.degrees - 90) * Math.PI) / 180;
    const half = (Math.PI / 16) * 0.85;
    s.percent.forEach((p, k) => {
      if (p <= 0) return;
      const r0 = (R * acc) / top;
      acc += p;
      const r1 = (R * acc) / top;
      g.fillStyle = colour(k);
      g.beginPath();
      g.arc(cx, cy, r1, a - half, a + half);
      g.arc(cx, cy, r0, a + half, a - half, true);
      g.closePath();
      g.fill();
    });
  });
  // The rings' shares along the emptiest sector, where no bar hides them.
  const emptiest = rose.sectors.reduce(
    (a, b) => (b.total_percent < a.total_percent ? b : a),
    rose.sectors[0] || { degrees: 45 },
  );
  const along = (emptiest.degrees * Math.PI) / 180;
  g.fillStyle = css('--muted');
  g.textAlign = 'center';
  rings.forEach((text, i) => {
    const r = (R * (i + 1) * step) / top;
    g.fillText(text, cx + Math.sin(along) * r, cy - Math.cos(along) * r + px / 3);
  });
  g.textAlign = 'center';
  ['N', 'E', 'S', 'W'].forEach((l, i) => {
    const a = (i * Math.PI) / 2;
    g.fillText(l, cx + Math.sin(a) * (R + px), cy - Math.cos(a) * (R + px) + px / 3);
  });
  canvas.dataset.rings = JSON.stringify(rings);
  legend(rose.classes || []);
  $('roseRange').textContent = rose.count
    ? `last 24 h · calm ${rose.calm_percent}%`
    : 'last 24 h · no data yet';
}

function legend(classes) {
  const list = $('roseLegend');
  list.textContent = '';
  classes.forEach((c, k) => {
    const item = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = colour(k);
    const from = units.format(c.from_mps);
    const text = c.to_mps === null ? `${from}+` : `${from}–${units.format(c.to_mps)}`;
    item.append(swatch, `${text} ${units.label()}`);
    list.appendChild(item);
  });
}
