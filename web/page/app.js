// SPDX-License-Identifier: GPL-3.0-or-later
// The station's live page: one event stream for the live values, the JSON API for history,
// rose and records; charts drawn on canvases here (no library to download or keep up to date).
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const token = params.get('token') || '';
  if (params.has('kiosk')) document.body.classList.add('kiosk');

  // The viewer's unit, remembered in this browser. Factors from m/s; Beaufort by its WMO bounds.
  const Units = { kn: [1.943844, 'kn', 1], ms: [1, 'm/s', 1], kmh: [3.6, 'km/h', 1], mph: [2.236936, 'mph', 1], bft: [1, 'Bft', 0] };
  const BeaufortFrom = [0, 0.3, 1.6, 3.4, 5.5, 8.0, 10.8, 13.9, 17.2, 20.8, 24.5, 28.5, 32.7];
  const force = (mps) => { let f = 0; for (let i = 0; i < BeaufortFrom.length; i++) if (mps >= BeaufortFrom[i]) f = i; return f; };
  let unit = localStorage.getItem('ventaro.unit') || '';
  const U = () => Units[unit] || Units.kn;
  const conv = (mps) => unit === 'bft' ? force(mps) : mps * U()[0];
  const fmt = (mps) => (mps === null || mps === undefined || !isFinite(mps)) ? '–' : conv(mps).toFixed(U()[2]);
  const withUnit = (speed) => speed ? `${fmt(speed.mps)} ${U()[1]}` : '–';

  let zone; // the station's time zone, for clock times
  const timeText = (date, long) => {
    const o = long ? { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' } : { hour: '2-digit', minute: '2-digit' };
    try { return new Intl.DateTimeFormat(undefined, { ...o, timeZone: zone }).format(date); } catch (e) { return date.toLocaleTimeString(); }
  };

  const api = async (path) => {
    const r = await fetch(path, { headers: token ? { Authorization: 'Bearer ' + token } : {}, cache: 'no-store' });
    if (!r.ok) throw new Error(`${path}: ${r.status}`);
    return r.json();
  };
  const css = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();

  // --- Live values
  let current = null, receivedAt = 0, lastEventId = '';
  let shown = 0;
  function showCurrent(c) {
    current = c; receivedAt = performance.now();
    if (!shown++) performance.mark('first-value');
    if (!unit) { unit = Units[c.units.key] ? c.units.key : 'kn'; $('unitPicker').value = unit; }
    if (c.station) { $('name').textContent = c.station; document.title = c.station + ' – wind'; }
    $('speed').textContent = c.speed ? fmt(c.speed.mps) : '–';
    $('unit').textContent = U()[1];
    $('direction').textContent = c.direction ? `${c.direction.point} ${c.direction.degrees}°` : '–';
    $('gust').textContent = withUnit(c.gust_3s);
    $('lull').textContent = withUnit(c.lull_3s);
    $('mean2').textContent = withUnit(c.mean_2min);
    $('mean10').textContent = withUnit(c.mean_10min);
    $('beaufort').textContent = c.beaufort ? `${c.beaufort.force} · ${c.beaufort.name}` : '–';
    const badge = $('connection');
    badge.textContent = c.connection_text;
    badge.className = 'badge ' + (c.connection === 'connected' ? 'live' : 'bad');
    $('alarm').hidden = !c.alarm;
    drawDial();
    showAge();
    if (c.speed && c.time) addLive({ t: Date.parse(c.time), mean: c.speed.mps, gust: c.gust_3s ? c.gust_3s.mps : null, lull: c.lull_3s ? c.lull_3s.mps : null, dir: c.direction ? c.direction.degrees : null });
  }
  function showAge() {
    if (!current) return;
    let age = current.age_seconds === null ? null : current.age_seconds + (performance.now() - receivedAt) / 1000;
    if (!streamOpen && age !== null) age = Math.max(age, 0);
    const stale = age === null || age > 10 || current.connection !== 'connected' || !streamOpen;
    $('age').textContent = age === null ? '' : (age < 1.5 ? 'now' : `${Math.round(age)} s ago`);
    document.body.classList.toggle('stale-data', stale);
    const s = $('stale');
    s.hidden = !stale;
    if (stale) s.textContent = !streamOpen ? 'Reconnecting to the station…'
      : age === null ? 'No reading from the board yet.'
      : `Stale: the last reading is ${age < 120 ? Math.round(age) + ' s' : Math.round(age / 60) + ' min'} old.`;
  }
  setInterval(showAge, 500);

  // --- The stream, reconnected by the browser; a closed one is opened again with the last id.
  let source = null, streamOpen = false;
  function openStream() {
    let url = '/api/v1/events';
    const q = new URLSearchParams();
    if (token) q.set('token', token);
    if (lastEventId) q.set('lastEventId', lastEventId);
    if ([...q].length) url += '?' + q;
    source = new EventSource(url);
    source.onopen = () => { streamOpen = true; showAge(); };
    source.addEventListener('current', (e) => { if (e.lastEventId) lastEventId = e.lastEventId; showCurrent(JSON.parse(e.data)); });
    source.addEventListener('seconds', (e) => { if (e.lastEventId) lastEventId = e.lastEventId; document.body.dataset.replays = String(Number(document.body.dataset.replays || 0) + 1); for (const s of JSON.parse(e.data)) addLive({ t: Date.parse(s.t), mean: s.mean, gust: s.max, lull: s.min, dir: s.direction ?? null }); });
    source.addEventListener('gap', () => loadHistory());
    source.onerror = () => {
      streamOpen = false; showAge();
      $('connection').textContent = 'Reconnecting…'; $('connection').className = 'badge bad';
      if (source.readyState === EventSource.CLOSED) { source = null; setTimeout(openStream, 2000); }
    };
  }

  // --- Charts
  let range = 600, series = [], alarmMps = null;
  const live = () => range <= 3600;
  function addLive(p) {
    if (!live() || !isFinite(p.t)) return;
    const last = series[series.length - 1];
    if (last && p.t <= last.t) { if (p.t === last.t) series[series.length - 1] = p; else return; }
    else series.push(p);
    const from = Date.now() - range * 1000;
    while (series.length && series[0].t < from - 60000) series.shift();
    scheduleCharts();
  }
  let chartQueued = false;
  function scheduleCharts() { if (!chartQueued) { chartQueued = true; requestAnimationFrame(() => { chartQueued = false; drawCharts(); }); } }
  async function loadHistory() {
    try {
      const h = await api(`/api/v1/history?from=-${range}&to=now`);
      const points = h.points.map((p) => ({ t: Date.parse(p.t), mean: p.mean, gust: p.gust ?? p.high, lull: p.lull ?? p.low, dir: p.direction }));
      if (live()) { const lastT = points.length ? points[points.length - 1].t : 0; series = points.concat(series.filter((p) => p.t > lastT)); }
      else series = points;
      drawCharts();
    } catch (e) { /* the next refresh tries again */ }
  }
  function prepare(canvas) {
    const r = canvas.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(r.width * dpr)); canvas.height = Math.max(1, Math.round(r.height * dpr));
    const g = canvas.getContext('2d'); g.setTransform(dpr, 0, 0, dpr, 0, 0); g.clearRect(0, 0, r.width, r.height);
    g.font = '11px system-ui, sans-serif'; g.fillStyle = css('--muted'); g.strokeStyle = css('--line');
    return [g, r.width, r.height];
  }
  function timeAxis(g, w, h, x0, t0, t1) {
    const n = Math.max(2, Math.floor((w - x0) / 80));
    g.textAlign = 'center';
    for (let i = 0; i <= n; i++) {
      const t = t0 + (t1 - t0) * i / n, x = x0 + (w - x0 - 6) * i / n;
      const label = timeText(new Date(t), range > 86400), half = g.measureText(label).width / 2;
      g.fillText(label, Math.min(Math.max(x, x0 + half), w - half - 2), h - 4);
    }
  }
  function drawCharts() { drawSpeed(); drawDirection(); }
  function drawSpeed() {
    const [g, w, h] = prepare($('speedChart'));
    const t1 = Date.now(), t0 = t1 - range * 1000, x0 = 34, top = 8, bottom = h - 18;
    let max = 1;
    for (const p of series) if (p.t >= t0) max = Math.max(max, p.gust ?? p.mean);
    // The alarm line is drawn when it is near the wind; far above, it would flatten the chart.
    const showAlarm = alarmMps && alarmMps <= max * 2;
    if (showAlarm) max = Math.max(max, alarmMps * 1.05);
    const vmax = Math.max(unit === 'bft' ? 1 : 1, conv(max * 1.1));
    const X = (t) => x0 + (w - x0 - 6) * (t - t0) / (t1 - t0), Y = (mps) => bottom - (bottom - top) * conv(mps) / vmax;
    g.textAlign = 'right';
    for (let i = 0; i <= 4; i++) {
      const v = vmax * i / 4, y = bottom - (bottom - top) * i / 4;
      g.beginPath(); g.moveTo(x0, y); g.lineTo(w - 6, y); g.stroke(); g.fillText(v.toFixed(vmax < 10 ? 1 : 0), x0 - 4, y + 4);
    }
    timeAxis(g, w, h, x0, t0, t1);
    const pts = series.filter((p) => p.t >= t0);
    const gap = Math.max(5000, 3 * range * 1000 / 720);
    g.fillStyle = css('--gust');
    for (let i = 1; i < pts.length; i++) {
      const a = pts[i - 1], b = pts[i];
      if (b.t - a.t > gap || a.gust === null || b.gust === null) continue;
      g.beginPath(); g.moveTo(X(a.t), Y(a.gust)); g.lineTo(X(b.t), Y(b.gust));
      g.lineTo(X(b.t), Y(b.lull ?? b.mean)); g.lineTo(X(a.t), Y(a.lull ?? a.mean)); g.closePath(); g.fill();
    }
    g.strokeStyle = css('--accent'); g.lineWidth = 2; g.beginPath();
    let prev = null;
    for (const p of pts) { if (!prev || p.t - prev.t > gap) g.moveTo(X(p.t), Y(p.mean)); else g.lineTo(X(p.t), Y(p.mean)); prev = p; }
    g.stroke();
    if (showAlarm) {
      g.strokeStyle = css('--bad'); g.setLineDash([6, 4]); g.lineWidth = 1.5; g.beginPath();
      g.moveTo(x0, Y(alarmMps)); g.lineTo(w - 6, Y(alarmMps)); g.stroke(); g.setLineDash([]);
    }
    $('speedChart').dataset.points = String(pts.length);
    $('speedChart').dataset.oldest = pts.length ? String(pts[0].t) : '';
  }
  function drawDirection() {
    const [g, w, h] = prepare($('dirChart'));
    const t1 = Date.now(), t0 = t1 - range * 1000, x0 = 34, top = 6, bottom = h - 18;
    const X = (t) => x0 + (w - x0 - 6) * (t - t0) / (t1 - t0), Y = (d) => top + (bottom - top) * d / 360;
    g.textAlign = 'right';
    ['N', 'E', 'S', 'W', 'N'].forEach((l, i) => { const y = Y(i * 90); g.beginPath(); g.moveTo(x0, y); g.lineTo(w - 6, y); g.stroke(); g.fillText(l, x0 - 4, y + 4); });
    timeAxis(g, w, h, x0, t0, t1);
    g.fillStyle = css('--accent');
    let n = 0;
    for (const p of series) if (p.t >= t0 && p.dir !== null && p.dir !== undefined) { g.fillRect(X(p.t) - 1, Y(p.dir) - 1, 2.5, 2.5); n++; }
    $('dirChart').dataset.points = String(n);
  }
  function drawDial() {
    const c = $('dial'), [g, w] = prepare(c), r = w / 2 - 4, cx = w / 2, cy = w / 2;
    g.strokeStyle = css('--line'); g.lineWidth = 2; g.beginPath(); g.arc(cx, cy, r, 0, 2 * Math.PI); g.stroke();
    g.fillStyle = css('--muted'); g.textAlign = 'center'; g.font = `${Math.round(r / 6)}px system-ui, sans-serif`;
    ['N', 'E', 'S', 'W'].forEach((l, i) => { const a = i * Math.PI / 2; g.fillText(l, cx + Math.sin(a) * (r - r / 5), cy - Math.cos(a) * (r - r / 5) + r / 16); });
    if (!current) return;
    const p = current.direction_10min;
    if (p && p.degrees !== undefined && p.spread_degrees !== null) {
      const s = Math.min(p.spread_degrees, 180) * Math.PI / 180, m = p.degrees * Math.PI / 180 - Math.PI / 2;
      g.strokeStyle = css('--gust'); g.lineWidth = r / 5; g.beginPath(); g.arc(cx, cy, r - r / 10, m - s, m + s); g.stroke();
    }
    if (current.direction) {
      // Up in the turned frame is where the wind comes from; the arrow points downwind.
      g.save(); g.translate(cx, cy); g.rotate(current.direction.degrees * Math.PI / 180);
      const colour = current.stale ? css('--muted') : css('--accent');
      g.strokeStyle = colour; g.fillStyle = colour; g.lineWidth = Math.max(2, r / 14); g.lineCap = 'round';
      g.beginPath(); g.moveTo(0, -r * 0.72); g.lineTo(0, r * 0.3); g.stroke();
      g.beginPath(); g.moveTo(0, r * 0.66); g.lineTo(r * 0.2, r * 0.22); g.lineTo(-r * 0.2, r * 0.22); g.closePath(); g.fill();
      g.restore();
    }
  }
  async function loadRose() {
    try {
      const rose = await api('/api/v1/rose?from=-24h');
      const [g, w] = prepare($('rose')), cx = w / 2, cy = w / 2, R = w / 2 - 16;
      const colors = ['#9bd1ff', '#5aa7ff', '#2f7fe0', '#1f5fb0', '#f0a020', '#e05a20', '#b01010'];
      let max = 1; for (const s of rose.sectors) max = Math.max(max, s.total_percent);
      g.strokeStyle = css('--line'); for (let i = 1; i <= 3; i++) { g.beginPath(); g.arc(cx, cy, R * i / 3, 0, 2 * Math.PI); g.stroke(); }
      rose.sectors.forEach((s) => {
        let acc = 0; const a = (s.degrees - 90) * Math.PI / 180, half = Math.PI / 16 * 0.85;
        s.percent.forEach((p, k) => {
          if (p <= 0) return; const r0 = R * acc / max; acc += p; const r1 = R * acc / max;
          g.fillStyle = colors[Math.min(k, colors.length - 1)]; g.beginPath(); g.arc(cx, cy, r1, a - half, a + half); g.arc(cx, cy, r0, a + half, a - half, true); g.closePath(); g.fill();
        });
      });
      g.fillStyle = css('--muted'); g.textAlign = 'center';
      ['N', 'E', 'S', 'W'].forEach((l, i) => { const a = i * Math.PI / 2; g.fillText(l, cx + Math.sin(a) * (R + 9), cy - Math.cos(a) * (R + 9) + 4); });
      $('roseRange').textContent = rose.count ? `last 24 h · calm ${rose.calm_percent}%` : 'last 24 h · no data yet';
    } catch (e) { /* tried again later */ }
  }
  async function loadRecords() {
    try {
      const r = await api('/api/v1/records');
      const body = $('records').tBodies[0]; body.textContent = '';
      for (const [key, label] of [['today', 'Today'], ['month', 'This month'], ['year', 'This year'], ['ever', 'Ever']]) {
        const row = body.insertRow(), cell = (rec) => {
          const td = row.insertCell(); if (!rec) { td.textContent = '–'; return; }
          td.textContent = `${fmt(rec.mps)} ${U()[1]} `; const s = document.createElement('small'); s.textContent = timeText(new Date(rec.time), true); td.appendChild(s);
        };
        row.insertCell().textContent = label; cell(r[key] && r[key].gust); cell(r[key] && r[key].mean_1min);
      }
    } catch (e) { /* tried again later */ }
  }
  // The networks the station uploads to, with their last result in the station's own words.
  const NetworkLooks = { ok: 'ok', waiting: 'wait', no_wind: 'wait', too_soon: 'warn' };
  function showNetworks(list) {
    const box = $('networks'), ul = $('networkList');
    box.hidden = !list || !list.length;
    if (box.hidden) return;
    ul.textContent = '';
    for (const n of list) {
      const li = document.createElement('li');
      li.className = 'net ' + (NetworkLooks[n.state] || 'bad');
      const name = document.createElement('span'); name.className = 'name'; name.textContent = n.name;
      const text = document.createElement('span'); text.className = 'text'; text.textContent = n.text;
      const more = document.createElement('small');
      const parts = [];
      if (n.last_success && n.state !== 'ok') parts.push('last sent ' + timeText(new Date(n.last_success), true));
      if (n.failures) parts.push(n.failures === 1 ? '1 failure' : `${n.failures} failures`);
      more.textContent = parts.join(' · ');
      li.append(name, text, more);
      ul.appendChild(li);
    }
  }
  async function loadNetworks() {
    try { showNetworks((await api('/api/v1/station')).networks); } catch (e) { /* tried again later */ }
  }
  async function loadStation() {
    // Both at once: the first value does not wait for the station's description.
    const [station, now] = await Promise.allSettled([api('/api/v1/station'), api('/api/v1/current')]);
    if (now.status === 'fulfilled') { alarmMps = now.value.alarm_speed ? now.value.alarm_speed.mps : null; if (!current) showCurrent(now.value); }
    if (station.status === 'fulfilled') {
      const s = station.value;
      zone = s.time_zone || undefined;
      if (s.name) $('name').textContent = s.name;
      $('footer').textContent = `Ventaro ${s.version}${s.firmware ? ' · firmware ' + s.firmware : ''} · ${s.time_zone}`;
      showNetworks(s.networks);
    }
  }

  $('unitPicker').addEventListener('change', (e) => { unit = e.target.value; localStorage.setItem('ventaro.unit', unit); if (current) showCurrent(current); drawCharts(); loadRecords(); });
  if (unit && Units[unit]) $('unitPicker').value = unit; else unit = '';
  document.querySelectorAll('#ranges button').forEach((b) => b.addEventListener('click', () => {
    document.querySelectorAll('#ranges button').forEach((o) => o.classList.toggle('on', o === b));
    range = Number(b.dataset.range); series = []; drawCharts(); loadHistory();
  }));
  if (token) $('apiLink').hidden = true;
  window.addEventListener('resize', () => { drawCharts(); drawDial(); });
  setInterval(() => { if (!live()) loadHistory(); else scheduleCharts(); loadNetworks(); }, 60000);
  setInterval(() => { loadRose(); loadRecords(); }, 300000);
  setInterval(scheduleCharts, 1000);

  unit = unit || '';
  // The reading the station put in the page: on screen before any request of this script.
  try { const inPage = $('reading').textContent; if (inPage) showCurrent(JSON.parse(inPage)); } catch (e) { /* the stream brings it */ }
  loadStation().then(() => { if (!unit) unit = 'kn'; loadHistory(); loadRose(); loadRecords(); });
  openStream();
})();
