// SPDX-License-Identifier: GPL-3.0-or-later
// Reads APRS packets, one a line, from standard input and writes what an independent parser
// (js-aprs-fap, a port of Ham::APRS::FAP) makes of each, as one JSON object a line: the
// sender, the position and the weather fields, or the parser's result code when it refused.
'use strict';
const { aprsParser } = require('js-aprs-fap');

const parser = new aprsParser();
const lines = require('fs').readFileSync(0, 'utf8').split(/\r?\n/).filter((l) => l.length > 0);
for (const line of lines) {
    const p = parser.parseaprs(line);
    console.log(JSON.stringify({
        source: p.sourceCallsign || null,
        latitude: p.latitude === undefined ? null : p.latitude,
        longitude: p.longitude === undefined ? null : p.longitude,
        wx: p.wx || null,
        error: p.resultCode || null,
    }));
}
