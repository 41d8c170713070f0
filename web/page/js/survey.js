// SPDX-License-Identifier: GPL-3.0-or-later
// The Survey view: the wind survey of everything the station keeps (GET /api/v1/survey), read
// when the view is opened: data recovery, the Weibull fits over the speed histogram, power
// density, turbulence, the energy rose's leading sectors, the hub and the annual energy, and a
// link to the 10-minute records as CSV. Survey figures are in m/s, as the trade writes them.
import { $, api, css, token } from './dom.js';
import { prepare, roundStep } from './chart.js';

const fixed = (v, d) => (v === null || v === undefined ? '–' : Number(v).toFixed(d));

function weibullPdf(w, v) {
  if (!w || v <= 0) return 0;
  const x = v / w.c;
  return (w.k / w.c) * x ** (w.k - 1) * Math.exp(-(x ** w.k));
}

function drawHistogram(s) {
  const canvas = $('surveyChart');
  const [g, w, h, px] = prepare(canvas);
  const bins = s.histogram;
  // What was drawn, for the page's tests (a canvas keeps no shapes).
  canvas.dataset.bars = String(bins.filter((b) => b.count > 0).length);
  canvas.dataset.fit = s.weibull.mle ? '1' : '0';
  if (!bins.length) return;
  const left = px * 3;
  const bottom = h - px * 2;
  const xMax = bins.length + 1;
  let top = 0;
  for (const b of bins) top = Math.max(top, b.percent);
  const fit = s.weibull.mle;
  for (let v = 0.1; fit && v < xMax; v += 0.1) top = Math.max(top, 100 * weibullPdf(fit, v));
  const step = roundStep(top, 4);
  top = Math.ceil(top / step - 1e-9) * step || 1;
  const X = (v) => left + ((w - left - 4) * v) / xMax;
  const Y = (p) => bottom - ((bottom - px) * p) / top;
  for (let p = 0; p <= top + 1e-9; p += step) {
    g.fillText(`${+p.toFixed(1)}%`, 0, Y(p) + px / 3);
    g.beginPath();
    g.moveTo(left, Y(p));
    g.lineTo(w, Y(p));
    g.stroke();
  }
  g.fillStyle = css('--accent');
  for (const b of bins)
    g.fillRect(X(b.from) + 1, Y(b.percent), X(1) - X(0) - 2, bottom - Y(b.percent));
  g.fillStyle = css('--muted');
  for (let v = 0; v <= xMax; v += xMax > 20 ? 5 : 2) g.fillText(String(v), X(v) - px / 3, h - 2);
  if (!fit) return;
  g.strokeStyle = '#d03030';
  g.lineWidth = 2;
  g.beginPath();
  for (let v = 0.1; v < xMax; v += 0.1) g.lineTo(X(v), Y(Math.min(top, 100 * weibullPdf(fit, v))));
  g.stroke();
}

function row(label, value) {
  const tr = document.createElement('tr');
  const th = document.createElement('th');
  const td = document.createElement('td');
  th.textContent = label;
  td.textContent = value;
  tr.append(th, td);
  return tr;
}

export function showSurvey(s) {
  const body = $('surveyTable').tBodies[0];
  body.replaceChildren();
  const r = s.recovery;
  const fit = (f) => (f ? `k ${fixed(f.k, 2)}, c ${fixed(f.c, 2)} m/s` : '–');
  const pd = s.power_density;
  body.append(
    row('Range', `${s.from.slice(0, 10)} to ${s.to.slice(0, 10)}`),
    row('Data recovery', `${fixed(r.recovery_percent, 1)} % of ${r.expected} ten-minute blocks`),
    row(`Mean speed at ${s.hub.measurement_height} m`, `${fixed(s.mean_speed, 2)} m/s`),
    row('Weibull (maximum likelihood)', fit(s.weibull.mle)),
    row('Weibull (empirical)', fit(s.weibull.empirical)),
    row('Power density', `${fixed(pd.measured, 0)} W/m² measured, ${fixed(pd.fitted, 0)} fitted`),
    row('Turbulence category', s.turbulence.category ?? 'not judged yet'),
    row(
      `At a ${s.hub.hub_height} m hub`,
      `${fixed(s.hub.mean_speed, 2)} m/s (shear ${fixed(s.hub.shear, 3)}, ${s.hub.shear_from})`,
    ),
  );
  const sectors = [...s.energy_rose].sort((a, b) => b.energy_percent - a.energy_percent);
  if (sectors.length && sectors[0].energy_percent > 0)
    body.append(
      row(
        'Most energy from',
        sectors
          .slice(0, 3)
          .map((x) => `${x.point} ${fixed(x.energy_percent, 0)} %`)
          .join(', '),
      ),
    );
  if (s.energy)
    body.append(
      row(
        'Annual energy',
        `${fixed(s.energy.annual_kwh, 0)} kWh, capacity factor ` +
          `${fixed(s.energy.capacity_factor_percent, 1)} %`,
      ),
    );
  drawHistogram(s);
}

let shown = null;
export async function loadSurvey() {
  try {
    shown = await api('/api/v1/survey');
    showSurvey(shown);
    $('surveyState').textContent = '';
  } catch {
    $('surveyState').textContent = 'The survey could not be read now.';
  }
}

export function setUpSurvey() {
  const view = $('survey');
  // A link cannot carry the token's header: with a token set, the records come by script.
  $('surveyCsv').addEventListener('click', async (e) => {
    if (!token) return;
    e.preventDefault();
    const r = await fetch('/api/v1/survey?format=csv', {
      headers: { Authorization: 'Bearer ' + token },
    });
    const a = document.createElement('a');
    a.href = window.URL.createObjectURL(await r.blob());
    a.download = 'wind-survey.csv';
    a.click();
  });
  view.addEventListener('toggle', () => {
    if (view.open) loadSurvey();
  });
  window.addEventListener('resize', () => {
    if (view.open && shown) drawHistogram(shown);
  });
  if (location.hash === '#survey') {
    view.open = true;
    loadSurvey();
  }
}
