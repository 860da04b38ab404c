#!/usr/bin/env python3
"""Checks that a built XLL carries every dialog and menu of the dialog scripts, with their ids, captions,
control ids and menu commands.

Usage: check_module_resources.py WINDRES MODULE IDS.h SCRIPT.rc...
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rc_templates  # noqa: E402


def blocks(text, keyword):
    """{id: block text} for every "ID KEYWORD" resource in a decompiled script."""
    found = {}
    for m in re.finditer(rf"^(\d+) {keyword}\b.*?^END\s*$", text, re.M | re.S):
        found[int(m.group(1))] = m.group(0)
    return found


def main():
    windres, module, ids_path, scripts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    text = subprocess.run([windres, "-i", module, "-O", "rc"], check=True, capture_output=True,
                          text=True, errors="replace").stdout
    ids = rc_templates.read_ids(ids_path)
    dialogs, menus = [], []
    for script in scripts:
        rc_templates.parse(script, ids, dialogs, menus)
    in_module = blocks(text, "DIALOGEX")
    menus_in_module = blocks(text, "MENU(?:EX)?")
    problems = []
    for d in dialogs:
        block = in_module.get(d["id"])
        if block is None:
            problems.append(f"dialog {d['id']} missing")
            continue
        if f'CAPTION "{d["caption"]}"' not in block:
            problems.append(f"dialog {d['id']}: caption {d['caption']!r} missing")
        for c in d["controls"]:
            if c["id"] != -1 and not re.search(rf",\s*{c['id']}\s*,", block):
                problems.append(f"dialog {d['id']}: control {c['id']} missing")
    for m in menus:
        block = menus_in_module.get(m["id"])
        if block is None:
            problems.append(f"menu {m['id']} missing")
            continue
        for item in m["items"]:
            if item["cmd"] and not re.search(rf",\s*{item['cmd']}\b", block):
                problems.append(f"menu {m['id']}: command {item['cmd']} missing")
    for p in problems:
        print(p)
    print(f"{len(dialogs)} dialogs and {len(menus)} menus checked" if not problems else "FAILED")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
