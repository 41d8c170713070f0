// SPDX-License-Identifier: GPL-3.0-or-later
// Go or no-go: each work-window profile's GO, CAUTION or STOP with its reason, the wind trends,
// the job being recorded (started and stopped here when the page was opened with the token),
// and the kiosk view of one profile in big letters (/?profile=NAME).
import { $, api, params, token } from './dom.js';
import { timeText } from './time.js';

const kioskProfile = params.get('profile');
if (kioskProfile !== null) document.body.classList.add('gonogo');

function levelClass(level) {
  return 'level-' + String(level || 'STOP').toLowerCase();
}

function profileBlock(p) {
  const div = document.createElement('div');
  div.className = 'profile ' + levelClass(p.state);
  const head = document.createElement('div');
  head.className = 'profile-head';
  const name = document.createElement('span');
  name.className = 'profile-name';
  name.textContent = p.name;
  const level = document.createElement('span');
  level.className = 'profile-level';
  level.textContent = p.state;
  head.append(name, ' ', level);
  const reason = document.createElement('div');
  reason.className = 'profile-reason';
  reason.textContent = p.reason;
  div.append(head, reason);
  if (p.clearAt) {
    const clear = document.createElement('div');
    clear.className = 'profile-clear';
    clear.textContent = `Inside the limits: GO at ${timeText(new Date(p.clearAt * 1000))}`;
    div.append(clear);
  }
  return div;
}

function showKiosk(work) {
  const box = $('gonogoKiosk');
  const p = work.profiles.find((x) => x.name.toLowerCase() === kioskProfile.toLowerCase());
  box.hidden = false;
  box.className = 'gonogo-kiosk ' + levelClass(p && p.state);
  $('kioskName').textContent = p ? p.name : kioskProfile;
  $('kioskLevel').textContent = p ? p.state : '–';
  $('kioskReason').textContent = p ? p.reason : 'No profile of this name.';
}

function showJob(work) {
  const job = work.job;
  $('jobState').textContent = job.running
    ? `Recording “${job.name}” by ${job.operator} under ${job.profile} since ` +
      timeText(new Date(job.started * 1000))
    : 'No job is being recorded.';
  const form = $('jobForm');
  form.hidden = !token;
  $('jobStart').disabled = job.running || !work.profiles.length;
  $('jobStop').disabled = !job.running;
  const select = $('jobProfile');
  const names = work.profiles.map((p) => p.name);
  if ([...select.options].map((o) => o.value).join('\n') !== names.join('\n')) {
    select.textContent = '';
    for (const n of names) select.add(new Option(n, n));
  }
}

export async function loadWork() {
  let work;
  try {
    work = await api('/api/v1/profiles');
  } catch {
    return; // tried again at the next refresh
  }
  const section = $('work');
  section.hidden = !work.profiles.length && !(work.trend.words || []).length;
  const list = $('profiles');
  list.textContent = '';
  for (const p of work.profiles) list.append(profileBlock(p));
  const words = work.trend.words || [];
  $('trend').textContent = words.length
    ? `Trend over ${work.trend.windowMinutes} min: ${words.join(', ')}`
    : '';
  showJob(work);
  if (kioskProfile !== null) showKiosk(work);
}

async function post(path, body) {
  const r = await fetch(path, {
    method: 'POST',
    headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const answer = await r.json().catch(() => ({}));
  $('jobSaid').textContent = r.ok ? answer.done : answer.error || `refused (${r.status})`;
  loadWork();
}

$('jobStart').addEventListener('click', () =>
  post('/api/v1/jobs/start', {
    name: $('jobName').value,
    operator: $('jobOperator').value,
    profile: $('jobProfile').value,
  }),
);
$('jobStop').addEventListener('click', () => post('/api/v1/jobs/stop', {}));
