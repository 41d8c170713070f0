// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's speed unit, remembered in this browser. The units' factors and the Beaufort
// scale come from the station (a data block of the page), never from copies here.

const Stored = 'ventaro.unit';
const BeaufortUnit = { key: 'bft', label: 'Bft', per_mps: 1 };

let units = [];
let beaufort = []; // [{force, from_mps, name}], lowest first
let chosen = null;

export function setTables(tables) {
  units = (tables && tables.units) || [];
  beaufort = (tables && tables.beaufort) || [];
}

// Every unit the viewer can choose, Beaufort last.
export const choices = () => [...units, BeaufortUnit];

export function force(mps) {
  let f = 0;
  for (const band of beaufort) if (mps >= band.from_mps) f = band.force;
  return f;
}

// Chooses the unit `key`; false when there is no such unit. `remember` keeps it for next time.
export function choose(key, remember = false) {
  const unit = choices().find((u) => u.key === key);
  if (!unit) return false;
  chosen = unit;
  if (remember) localStorage.setItem(Stored, key);
  return true;
}

export const remembered = () => localStorage.getItem(Stored) || '';
export const chosenKey = () => (chosen ? chosen.key : '');
export const isBeaufort = () => chosen === BeaufortUnit;
export const label = () => (chosen ? chosen.label : '');

export function convert(mps) {
  if (isBeaufort()) return force(mps);
  return mps * (chosen ? chosen.per_mps : 1);
}

export function format(mps) {
  if (mps === null || mps === undefined || !isFinite(mps)) return '–';
  return convert(mps).toFixed(isBeaufort() ? 0 : 1);
}

// A speed object of the API ({mps, ...}) with the unit; '–' for none.
export const withUnit = (speed) => (speed ? `${format(speed.mps)} ${label()}` : '–');
