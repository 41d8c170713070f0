// SPDX-License-Identifier: GPL-3.0-or-later
// The records table and the networks the station uploads to, each with its last result in the
// station's own words.
import { $ } from './dom.js';
import * as units from './units.js';
import { timeText } from './time.js';

const Periods = [
  ['today', 'Today'],
  ['month', 'This month'],
  ['year', 'This year'],
  ['ever', 'Ever'],
];

export function showRecords(records) {
  const body = $('records').tBodies[0];
  body.textContent = '';
  for (const [key, label] of Periods) {
    const row = body.insertRow();
    const cell = (record) => {
      const td = row.insertCell();
      if (!record) {
        td.textContent = '–';
        return;
      }
      td.textContent = `${units.format(record.mps)} ${units.label()} `;
      const when = document.createElement('small');
      when.textContent = timeText(new Date(record.time), true);
      td.appendChild(when);
    };
    row.insertCell().textContent = label;
    cell(records[key] && records[key].gust);
    cell(records[key] && records[key].mean_1min);
  }
}

const Looks = { ok: 'ok', waiting: 'wait', no_wind: 'wait', too_soon: 'warn' };

export function showNetworks(list) {
  const box = $('networks');
  const ul = $('networkList');
  box.hidden = !list || !list.length;
  if (box.hidden) return;
  ul.textContent = '';
  for (const n of list) {
    const li = document.createElement('li');
    li.className = 'net ' + (Looks[n.state] || 'bad');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = n.name;
    const text = document.createElement('span');
    text.className = 'text';
    text.textContent = n.text;
    const more = document.createElement('small');
    const parts = [];
    if (n.last_success && n.state !== 'ok')
      parts.push('last sent ' + timeText(new Date(n.last_success), true));
    if (n.failures) parts.push(n.failures === 1 ? '1 failure' : `${n.failures} failures`);
    more.textContent = parts.join(' · ');
    li.append(name, text, more);
    ul.appendChild(li);
  }
}
