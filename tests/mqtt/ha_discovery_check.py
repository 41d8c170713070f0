#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a station's retained discovery configs and states from a real broker (mosquitto_sub,
not the program's client) and holds each sensor config to the rules Home Assistant's MQTT sensor
applies when it takes a discovered config:
- `options` is a non-empty list, only with device class `enum`, never with `state_class` or
  `unit_of_measurement`;
- `entity_category` is `diagnostic` (a sensor cannot be `config`);
- `state_class` is one Home Assistant knows, and a sensor with a unit or a state class has a
  numeric state (or none);
- the state the `value_template` renders (with Jinja2, as Home Assistant does, `value_json`
  being the state topic's JSON) is one of the options of an enum, a number for a numeric sensor,
  and within 0..100 for a percentage.
Prints "<object id>\t<rendered state>" for each sensor; the reasons for any breach go to
standard error and the exit code is 1.

Usage: ha_discovery_check.py PORT PREFIX"""
import json
import subprocess
import sys

import jinja2

STATE_CLASSES = {"measurement", "measurement_angle", "total", "total_increasing"}


def retained(port):
    """{topic: payload} of every retained message on the broker."""
    out = subprocess.run(
        ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-t", "#", "--retained-only",
         "-W", "2", "-F", "%t\t%p"],
        capture_output=True, text=True, check=False).stdout
    found = {}
    for line in out.splitlines():
        if "\t" in line:
            name, payload = line.split("\t", 1)
            found[name] = payload
    return found


def render(template, payload):
    try:
        value_json = json.loads(payload)
    except ValueError:
        value_json = None
    return jinja2.Environment().from_string(template).render(value_json=value_json, value=payload)


def check(config, states):
    """The breaches of one sensor config, and the state it shows."""
    errors = []
    options = config.get("options")
    unit = config.get("unit_of_measurement")
    state_class = config.get("state_class")
    if options is not None:
        if not isinstance(options, list) or not options:
            errors.append("options must be a non-empty list")
        if state_class or unit:
            errors.append("options may not come with state_class or unit_of_measurement")
        if config.get("device_class") != "enum":
            errors.append("options need device class enum")
    if config.get("device_class") == "enum" and options is None:
        errors.append("an enum needs its options")
    if "entity_category" in config and config["entity_category"] != "diagnostic":
        errors.append("a sensor's entity_category can only be diagnostic")
    if state_class is not None and state_class not in STATE_CLASSES:
        errors.append(f"unknown state_class {state_class}")
    payload = states.get(config.get("state_topic"))
    if payload is None:
        return errors, None
    shown = render(config.get("value_template", "{{ value }}"), payload).strip()
    if shown == "None":
        return errors, shown  # unknown: always allowed
    if options is not None and shown not in options:
        errors.append(f"state {shown!r} is not one of the options {options}")
    if unit or state_class:
        try:
            number = float(shown)
            if unit == "%" and not 0 <= number <= 100:
                errors.append(f"percentage {number} outside 0..100")
        except ValueError:
            errors.append(f"numeric sensor shows {shown!r}")
    return errors, shown


def main():
    port, prefix = sys.argv[1], sys.argv[2]
    everything = retained(port)
    configs = {t: p for t, p in everything.items()
               if t.startswith(f"{prefix}/sensor/") and t.endswith("/config")}
    failed = False
    for topic, payload in sorted(configs.items()):
        if not payload:
            continue
        config = json.loads(payload)
        errors, shown = check(config, everything)
        object_id = topic.split("/")[-2]
        for error in errors:
            print(f"{topic}: {error}", file=sys.stderr)
            failed = True
        print(f"{object_id}\t{shown}")
    sys.exit(1 if failed or not configs else 0)


if __name__ == "__main__":
    main()
