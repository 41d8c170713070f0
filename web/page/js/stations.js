// SPDX-License-Identifier: GPL-3.0-or-later
// A club's stations on one page: a tile each (name, mean, gust, an arrow for the direction,
// age, quality, connection), their last hours on one chart, and their positions on a plot,
// over map tiles only when the station's owner gave a tile server.
import { $, api, css, token } from './dom.js';

const Palette = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#17becf', '#8c564b'];
const colour = (i) => Palette[i % Palette.length];
const fixed = (v, d = 1) => (v === null || v === undefined ? '–' : v.toFixed(d));

function arrow(degrees) {
  const a = document.createElement('span');
  a.className = 'arrow';
  a.textContent = degrees === null ? '–' : '↓';
  // The arrow points where the wind goes, as the dial's does: from its direction.
  if (degrees !== null) a.style.transform = `rotate(${degrees}deg)`;
  return a;
}

function line(text, cls) {
  const s = document.createElement('span');
  s.className = cls;
  s.textContent = text;
  return s;
}

function tile(s, i) {
  const link = document.createElement('a');
  link.className = 'tile station';
  link.href = s.address;
  link.style.borderColor = colour(i);
  link.append(line(s.name || s.address, 'label'));
  if (!s.reachable) {
    link.append(line(`Not reached: ${s.problem}`, 'stale'));
    return link;
  }
  link.append(line(`${fixed(s.mean_mps)} m/s, gust ${fixed(s.gust_mps)}`, 'value'));
  link.append(arrow(s.direction_degrees));
  const age = s.age_seconds === null ? '' : `${Math.round(s.age_seconds)} s ago`;
  link.append(line(`${age} · ${s.quality || 'no reading'} · ${s.connection}`, 'age'));
  if (s.stale) link.classList.add('greyed');
  return link;
}

function showTiles(stations) {
  const box = $('stationTiles');
  box.replaceChildren(...stations.map(tile));
  $('none').hidden = stations.length > 0;
}

function frame(ctx, w, h) {
  ctx.clearRect(0, 0, w, h);
  ctx.strokeStyle = css('--muted') || '#888';
  ctx.strokeRect(40.5, 10.5, w - 50, h - 40);
}

function drawHour(stations) {
  const c = $('hourChart');
  const ctx = c.getContext('2d');
  frame(ctx, c.width, c.height);
  const now = Date.now() / 1000;
  const top = Math.max(5, ...stations.flatMap((s) => s.hour.map((p) => p[1])));
  const x = (t) => 40 + ((t - (now - 3600)) / 3600) * (c.width - 50);
  const y = (v) => 10 + (1 - v / top) * (c.height - 40);
  ctx.fillStyle = css('--fg') || '#000';
  ctx.fillText(`${Math.ceil(top)}`, 4, 16);
  ctx.fillText('0', 4, c.height - 30);
  stations.forEach((s, i) => {
    ctx.strokeStyle = colour(i);
    ctx.beginPath();
    s.hour.forEach(([t, v], k) => (k ? ctx.lineTo(x(t), y(v)) : ctx.moveTo(x(t), y(v))));
    ctx.stroke();
  });
}

// Web Mercator, 0..1 across the world, as map tiles are cut.
function mercator(lat, lon) {
  const r = (Math.max(-85, Math.min(85, lat)) * Math.PI) / 180;
  return [(lon + 180) / 360, (1 - Math.log(Math.tan(r) + 1 / Math.cos(r)) / Math.PI) / 2];
}

function fit(points, w, h) {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const span = Math.max(Math.max(...xs) - Math.min(...xs), Math.max(...ys) - Math.min(...ys));
  const fitting = Math.floor(Math.log2(Math.min(w, h) / 256 / (span || 1e-4)));
  const zoom = Math.max(0, Math.min(16, fitting));
  const scale = 256 * 2 ** zoom;
  const cx = ((Math.max(...xs) + Math.min(...xs)) / 2) * scale - w / 2;
  const cy = ((Math.max(...ys) + Math.min(...ys)) / 2) * scale - h / 2;
  return { zoom, scale, cx, cy };
}

function drawTiles(ctx, server, view, w, h) {
  const n = 2 ** view.zoom;
  for (let tx = Math.floor(view.cx / 256); tx * 256 < view.cx + w; tx++)
    for (let ty = Math.floor(view.cy / 256); ty * 256 < view.cy + h; ty++) {
      if (ty < 0 || ty >= n) continue;
      const img = new window.Image();
      const wrapped = ((tx % n) + n) % n;
      img.onload = () => ctx.drawImage(img, tx * 256 - view.cx, ty * 256 - view.cy);
      img.src = server.replace('{z}', view.zoom).replace('{x}', wrapped).replace('{y}', ty);
    }
}

function drawPositions(stations, server) {
  const c = $('positions');
  const ctx = c.getContext('2d');
  ctx.clearRect(0, 0, c.width, c.height);
  const placed = stations
    .map((s, i) => ({ s, i }))
    .filter(({ s }) => s.latitude !== null && s.longitude !== null);
  if (!placed.length) return;
  const points = placed.map(({ s }) => mercator(s.latitude, s.longitude));
  const view = fit(points, c.width - 80, c.height - 60);
  view.cx -= 40;
  view.cy -= 30;
  if (server) drawTiles(ctx, server, view, c.width, c.height);
  placed.forEach(({ s, i }, k) => {
    const px = points[k][0] * view.scale - view.cx;
    const py = points[k][1] * view.scale - view.cy;
    ctx.fillStyle = colour(i);
    ctx.beginPath();
    ctx.arc(px, py, 6, 0, 2 * Math.PI);
    ctx.fill();
    ctx.fillText(s.name || s.address, px + 9, py + 4);
  });
}

async function refresh() {
  try {
    const answer = await api('/api/v1/stations');
    showTiles(answer.stations);
    drawHour(answer.stations);
    drawPositions(answer.stations, answer.tile_server);
    $('updated').textContent = `Updated ${new Date().toLocaleTimeString()}`;
  } catch (e) {
    $('updated').textContent = `Not updated: ${e.message}`;
  }
}

if (token) document.body.dataset.token = 'given';
refresh();
setInterval(refresh, 5000);
