// SPDX-License-Identifier: GPL-3.0-or-later
// Reads wind groups, one a line, from standard input, wraps each in a minimal routine report and
// writes what an independent METAR parser (metar-taf-parser) makes of its wind, as one JSON
// object a line: direction (degrees, or "VRB"), speed, gust, unit, the variable extremes, or
// the parser's error.
import { readFileSync } from 'node:fs';
import { parseMetar } from 'metar-taf-parser';

const lines = readFileSync(0, 'utf8').split(/\r?\n/).filter((l) => l.length > 0);
for (const group of lines) {
    try {
        const m = parseMetar(`METAR LFPG 131200Z ${group} CAVOK 15/10 Q1013`);
        const w = m.wind || null;
        console.log(JSON.stringify({
            group,
            direction: w ? (w.degrees === undefined ? w.direction : w.degrees) : null,
            speed: w ? w.speed : null,
            gust: w && w.gust !== undefined ? w.gust : null,
            unit: w ? w.unit : null,
            minVariation: w && w.minVariation !== undefined ? w.minVariation : null,
            maxVariation: w && w.maxVariation !== undefined ? w.maxVariation : null,
            error: null,
        }));
    } catch (e) {
        console.log(JSON.stringify({ group, error: String(e) }));
    }
}
