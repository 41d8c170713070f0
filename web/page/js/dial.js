// SPDX-License-Identifier: GPL-3.0-or-later
// The compass dial, read as the window's compass is: the arrow points to where the wind comes
// from, with an arc for how far the 10-minute direction swings.
import { $, css } from './dom.js';
import { prepare } from './chart.js';

export function drawDial(current) {
  const canvas = $('dial');
  const [g, w] = prepare(canvas);
  const r = w / 2 - 4;
  const cx = w / 2;
  const cy = w / 2;
  g.strokeStyle = css('--line');
  g.lineWidth = 2;
  g.beginPath();
  g.arc(cx, cy, r, 0, 2 * Math.PI);
  g.stroke();
  g.fillStyle = css('--muted');
  g.textAlign = 'center';
  g.font = `${Math.round(r / 6)}px system-ui, sans-serif`;
  ['N', 'E', 'S', 'W'].forEach((l, i) => {
    const a = (i * Math.PI) / 2;
    g.fillText(l, cx + Math.sin(a) * (r - r / 5), cy - Math.cos(a) * (r - r / 5) + r / 16);
  });
  if (!current) return;
  const p = current.direction_10min;
  if (p && p.degrees !== undefined && p.spread_degrees !== null) {
    const s = (Math.min(p.spread_degrees, 180) * Math.PI) / 180;
    const m = (p.degrees * Math.PI) / 180 - Math.PI / 2;
    g.strokeStyle = css('--gust');
    g.lineWidth = r / 5;
    g.beginPath();
    g.arc(cx, cy, r - r / 10, m - s, m + s);
    g.stroke();
  }
  if (!current.direction) return;
  // Up in the turned frame is where the wind comes from: the head is there, the tail downwind.
  g.save();
  g.translate(cx, cy);
  g.rotate((current.direction.degrees * Math.PI) / 180);
  const colour = current.stale ? css('--muted') : css('--accent');
  g.strokeStyle = colour;
  g.fillStyle = colour;
  g.lineWidth = Math.max(2, r / 14);
  g.lineCap = 'round';
  g.beginPath();
  g.moveTo(0, r * 0.72);
  g.lineTo(0, -r * 0.3);
  g.stroke();
  g.beginPath();
  g.moveTo(0, -r * 0.66);
  g.lineTo(r * 0.2, -r * 0.22);
  g.lineTo(-r * 0.2, -r * 0.22);
  g.closePath();
  g.fill();
  g.restore();
}
