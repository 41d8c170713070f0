// SPDX-License-Identifier: GPL-3.0-or-later
// Lint rules for the page's modules: ESLint's recommended set in a browser, plus the house
// limits (lines within 100 columns, short functions).
import js from '@eslint/js';

const browser = Object.fromEntries(
  [
    'document',
    'window',
    'location',
    'localStorage',
    'performance',
    'fetch',
    'getComputedStyle',
    'requestAnimationFrame',
    'setInterval',
    'setTimeout',
    'EventSource',
    'Intl',
    'URLSearchParams',
    'Option',
    'matchMedia',
  ].map((name) => [name, 'readonly']),
);

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['js/**/*.js', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: browser },
    rules: {
      'max-len': ['error', { code: 100, ignoreUrls: true }],
      'max-lines-per-function': ['error', { max: 60, skipBlankLines: true, skipComments: true }],
      'no-var': 'error',
      'prefer-const': 'error',
      eqeqeq: ['error', 'always'],
    },
  },
];
