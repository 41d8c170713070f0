// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers every part of the page uses: elements by id, the page's colours, and the
// station's API with the token the page was opened with.

export const $ = (id) => document.getElementById(id);

export const params = new URLSearchParams(location.search);
export const token = params.get('token') || '';

// A colour of the style sheet ("--accent"), as canvases need it.
export const css = (name) =>
  getComputedStyle(document.documentElement).getPropertyValue(name).trim();

export async function api(path) {
  const headers = token ? { Authorization: 'Bearer ' + token } : {};
  const r = await fetch(path, { headers, cache: 'no-store' });
  if (!r.ok) throw new Error(`${path}: ${r.status}`);
  return r.json();
}

// The JSON the station put in a data block of the page; null when there is none.
export function inPage(id) {
  try {
    const text = $(id).textContent;
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}
