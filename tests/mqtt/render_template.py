#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Renders a discovered entity's template on a state payload as Home Assistant does (Jinja2,
with value_json the payload's JSON): render_template.py TEMPLATE PAYLOAD."""
import json
import sys

import jinja2

env = jinja2.Environment()
print(env.from_string(sys.argv[1]).render(value_json=json.loads(sys.argv[2]), value=sys.argv[2]))
