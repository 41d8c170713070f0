// SPDX-License-Identifier: GPL-3.0-or-later
// The aviation panel: the wind group in both forms and each runway drawn as a strip with the
// wind arrow and its components, a limit reached in red. Shown when the station has it on, or
// alone as the clubhouse screen (/?aviation).
import { $, api, css, params } from './dom.js';

const kiosk = params.has('aviation');

// A speed object in the aviation unit, whole, or a dash.
const whole = (s) => (s ? String(Math.round(Math.abs(s.value))) : '–');
const unitLabel = (u) => (u === 'ms' ? 'm/s' : 'kt');

function endText(e, unit) {
  const u = unitLabel(unit);
  if (!e.crosswind) return `${e.name}: no wind figure`;
  const parts = [];
  if (e.headwind) {
    const tail = e.headwind.value < -0.5;
    parts.push(`${tail ? 'tail' : 'head'} ${whole(e.headwind)} ${u}`);
  }
  const side = e.side === 'variable' ? 'either side' : e.side || '';
  parts.push(`cross ${whole(e.crosswind)} ${u} ${side}`.trim());
  parts.push(`gust cross ${whole(e.crosswind_gust)} ${u}`);
  if (e.limit) parts.push(`limit ${whole(e.limit)} ${u}`);
  return `${e.name} (${Math.round(e.heading_magnetic)}°M): ${parts.join(' · ')}`;
}

// A runway drawn north up: the strip along its true heading, each end's designator, and the
// wind arrow blowing from the wind's direction across the middle.
function drawStrip(canvas, ends, direction) {
  const ratio = window.devicePixelRatio || 1;
  const size = canvas.clientWidth || 160;
  canvas.width = size * ratio;
  canvas.height = size * ratio;
  const g = canvas.getContext('2d');
  g.scale(ratio, ratio);
  const c = size / 2;
  const rad = (d) => ((d - 90) * Math.PI) / 180;
  const exceeded = ends.some((e) => e.limit_exceeded);
  g.save();
  g.translate(c, c);
  g.rotate(rad(ends[0].heading) + Math.PI / 2);
  g.fillStyle = exceeded ? css('--bad') : css('--muted');
  g.fillRect(-size * 0.07, -size * 0.42, size * 0.14, size * 0.84);
  g.restore();
  g.fillStyle = css('--fg');
  g.font = `bold ${Math.round(size / 11)}px system-ui, sans-serif`;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  for (const e of ends) {
    // A designator sits at the end an aircraft lands over, facing its heading.
    const a = rad(e.heading + 180);
    g.fillText(e.name, c + Math.cos(a) * size * 0.36, c + Math.sin(a) * size * 0.36);
  }
  if (direction === null || direction === undefined) return;
  const a = rad(direction);
  const from = [c + Math.cos(a) * size * 0.46, c + Math.sin(a) * size * 0.46];
  const to = [c - Math.cos(a) * size * 0.1, c - Math.sin(a) * size * 0.1];
  g.strokeStyle = css('--accent');
  g.fillStyle = css('--accent');
  g.lineWidth = Math.max(2, size / 40);
  g.beginPath();
  g.moveTo(...from);
  g.lineTo(...to);
  g.stroke();
  const head = size / 12;
  g.beginPath();
  g.moveTo(...to);
  g.lineTo(to[0] + Math.cos(a + 0.4) * head, to[1] + Math.sin(a + 0.4) * head);
  g.lineTo(to[0] + Math.cos(a - 0.4) * head, to[1] + Math.sin(a - 0.4) * head);
  g.closePath();
  g.fill();
}

function showRunways(a) {
  const box = $('runways');
  box.textContent = '';
  const byRunway = new Map();
  for (const e of a.runways) {
    if (!byRunway.has(e.runway)) byRunway.set(e.runway, []);
    byRunway.get(e.runway).push(e);
  }
  for (const [name, ends] of byRunway) {
    const card = document.createElement('div');
    card.className = 'runway' + (ends.some((e) => e.limit_exceeded) ? ' exceeded' : '');
    const title = document.createElement('h3');
    title.textContent = name;
    const canvas = document.createElement('canvas');
    canvas.className = 'strip';
    canvas.setAttribute('aria-label', `Runway ${name} and the wind`);
    const list = document.createElement('ul');
    for (const e of ends) {
      const li = document.createElement('li');
      li.textContent = endText(e, a.unit);
      if (e.favoured) li.classList.add('favoured');
      if (e.limit_exceeded) li.classList.add('exceeded');
      list.appendChild(li);
    }
    card.append(title, canvas, list);
    box.appendChild(card);
    drawStrip(canvas, ends, a.local.variable ? null : a.local.direction);
  }
}

export function showAviation(a) {
  const panel = $('aviation');
  panel.hidden = !(a.enabled || kiosk);
  if (panel.hidden) return;
  $('metarWind').textContent = a.metar_wind;
  $('localWind').textContent = a.local_wind;
  $('metarWind').classList.toggle('missing', a.metar.missing);
  $('localWind').classList.toggle('missing', a.local.missing);
  showRunways(a);
}

// Every 2 s while shown (the station works the group out once a second); once a minute
// otherwise, to notice the panel being turned on.
async function refresh() {
  let shown = false;
  try {
    const a = await api('/api/v1/aviation');
    showAviation(a);
    shown = a.enabled || kiosk;
  } catch {
    shown = kiosk;
  }
  setTimeout(refresh, shown ? 2000 : 60000);
}

export function startAviation() {
  if (kiosk) document.body.classList.add('aviation-kiosk');
  refresh();
}
