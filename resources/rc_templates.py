#!/usr/bin/env python3
"""Turns the add-in's dialog scripts (a subset of the resource script language) into C++ tables.

Usage: rc_templates.py OUT.cpp IDS.h SCRIPT.rc...

Understood: "#define NAME NUMBER" in IDS.h; in each script, DIALOGEX blocks with CAPTION, MENU and generic
CONTROL statements ("text", id, "class", style, x, y, w, h), and MENU blocks with POPUP / MENUITEM /
MENUITEM SEPARATOR. Anything else in a script is an error, so a dialog never differs between the builds.
"""
import re
import shlex
import sys

KINDS = {
    "sysListView32": "kListView",
    "systreeview32": "kTreeView",
    "msctls_progress32": "kProgress",
    "msctls_updown32": "kUpDown",
    "edit": "kEdit",
    "listbox": "kListBox",
    "combobox": "kComboBox",
}


def fail(where, message):
    sys.exit(f"{where}: {message}")


def read_ids(path):
    ids = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*#define\s+(\w+)\s+(-?\d+)\s*$", line)
            if m:
                ids[m.group(1)] = int(m.group(2))
    return ids


def number(token, ids, where):
    token = token.strip()
    if re.fullmatch(r"-?\d+", token):
        return int(token)
    if token in ids:
        return ids[token]
    fail(where, f"unknown id {token!r}")


def split_args(text):
    lexer = shlex.shlex(text, posix=True)
    lexer.whitespace = ","
    lexer.whitespace_split = True
    lexer.commenters = ""
    return [a.strip() for a in lexer]


def control_kind(cls, style, where):
    words = set(re.findall(r"NOT\s+\w+|\w+", style))
    lower = cls.lower()
    if lower == "button":
        if "BS_DEFPUSHBUTTON" in words:
            return "kDefaultButton"
        if "BS_AUTOCHECKBOX" in words or "BS_CHECKBOX" in words:
            return "kCheckBox"
        if "BS_AUTORADIOBUTTON" in words or "BS_RADIOBUTTON" in words:
            return "kRadioButton"
        if "BS_GROUPBOX" in words:
            return "kGroupBox"
        return "kPushButton"
    if lower == "static":
        return "kPicture" if ("SS_BITMAP" in words or "SS_ICON" in words) else "kLabel"
    for name, kind in KINDS.items():
        if lower == name.lower():
            return kind
    fail(where, f"unknown control class {cls!r}")


def cpp_text(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ord(ch) < 32 or ord(ch) > 126:
            out.append("\\x%02x\"\"" % ord(ch))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def rc_string(text):
    # "" inside a resource string is one quote; \n and \t are escapes.
    return text.replace('""', '"').replace("\\n", "\n").replace("\\t", "\t")


def parse(path, ids, dialogs, menus):
    with open(path, encoding="utf-8") as f:
        lines = [(i + 1, l.rstrip("\n")) for i, l in enumerate(f)]
    i = 0
    while i < len(lines):
        lineno, line = lines[i]
        where = f"{path}:{lineno}"
        stripped = line.strip()
        i += 1
        if not stripped or stripped.startswith("//") or stripped.startswith("#include"):
            continue
        m = re.match(r"(\w+)\s+DIALOGEX\s+(.*)$", stripped)
        if m:
            dialog_id = number(m.group(1), ids, where)
            dims = [number(t, ids, where) for t in m.group(2).split(",")]
            dialog = {"id": dialog_id, "caption": "", "menu": 0, "w": dims[2], "h": dims[3], "controls": []}
            while i < len(lines) and lines[i][1].strip() != "BEGIN":
                lineno, line = lines[i]
                where = f"{path}:{lineno}"
                s = line.strip()
                i += 1
                if s.startswith("CAPTION"):
                    dialog["caption"] = rc_string(shlex.split(s[len("CAPTION"):], posix=True)[0])
                elif s.startswith("MENU"):
                    dialog["menu"] = number(s[len("MENU"):], ids, where)
                elif s.startswith(("STYLE", "FONT", "EXSTYLE")) or not s:
                    pass
                else:
                    fail(where, f"not understood: {s}")
            i += 1  # BEGIN
            while i < len(lines) and lines[i][1].strip() != "END":
                lineno, line = lines[i]
                where = f"{path}:{lineno}"
                s = line.strip()
                i += 1
                if not s or s.startswith("//"):
                    continue
                if not s.startswith("CONTROL "):
                    fail(where, "only CONTROL statements are understood in a dialog")
                args = split_args(s[len("CONTROL "):])
                if len(args) != 8:
                    fail(where, "CONTROL needs text, id, class, style, x, y, width, height")
                text, cid, cls, style = args[0], args[1], args[2], args[3]
                words = set(re.findall(r"NOT\s+\w+|\w+", style))
                kind = control_kind(cls, style, where)
                multi = (kind == "kListView" and "LVS_SINGLESEL" not in words) or (
                    kind == "kListBox" and ("LBS_MULTIPLESEL" in words or "LBS_EXTENDEDSEL" in words))
                dialog["controls"].append({
                    "id": number(cid, ids, where), "kind": kind, "text": rc_string(text),
                    "disabled": "WS_DISABLED" in words,
                    "hidden": any(w.startswith("NOT") and w.endswith("WS_VISIBLE") for w in words),
                    "multi": multi,
                    "rect": [number(a, ids, where) for a in args[4:8]],
                })
            i += 1  # END
            dialogs.append(dialog)
            continue
        m = re.match(r"(\w+)\s+MENU\s*$", stripped)
        if m:
            menu = {"id": number(m.group(1), ids, where), "items": []}
            depth = -1
            while i < len(lines):
                lineno, line = lines[i]
                where = f"{path}:{lineno}"
                s = line.strip()
                i += 1
                if not s or s.startswith("//"):
                    continue
                if s == "BEGIN":
                    depth += 1
                elif s == "END":
                    depth -= 1
                    if depth < 0:
                        break
                elif s.startswith("POPUP"):
                    args = shlex.split(s[len("POPUP"):], posix=True)
                    menu["items"].append({"depth": depth, "popup": True, "sep": False,
                                          "grayed": "GRAYED" in args[1:], "cmd": 0, "text": rc_string(args[0])})
                elif s == "MENUITEM SEPARATOR":
                    menu["items"].append({"depth": depth, "popup": False, "sep": True, "grayed": False, "cmd": 0,
                                          "text": ""})
                elif s.startswith("MENUITEM"):
                    args = split_args(s[len("MENUITEM"):])
                    menu["items"].append({"depth": depth, "popup": False, "sep": False,
                                          "grayed": any("GRAYED" in a for a in args[2:]),
                                          "cmd": number(args[1], ids, where), "text": rc_string(args[0])})
                else:
                    fail(where, f"not understood in a menu: {s}")
            menus.append(menu)
            continue
        if re.match(r"\w+\s+(BWLPIC|BITMAP|ICON|24)\s", stripped):
            continue
        fail(where, f"not understood: {stripped}")


def main():
    out, ids_path, scripts = sys.argv[1], sys.argv[2], sys.argv[3:]
    ids = read_ids(ids_path)
    dialogs, menus = [], []
    for script in scripts:
        parse(script, ids, dialogs, menus)
    b = lambda v: "true" if v else "false"
    lines = ["// Made by resources/rc_templates.py from the dialog scripts; do not edit.",
             '#include "resources/dialog_templates.h"', "", "namespace resources {", "namespace {", ""]
    for d in dialogs:
        lines.append(f"constexpr ControlTemplate kDialog{d['id']}Controls[] = {{")
        for c in d["controls"]:
            x, y, w, h = c["rect"]
            lines.append(f"    {{{c['id']}, ControlKind::{c['kind']}, {cpp_text(c['text'])}, {b(c['disabled'])}, "
                         f"{b(c['hidden'])}, {b(c['multi'])}, {x}, {y}, {w}, {h}}},")
        lines.append("};")
    for m in menus:
        lines.append(f"constexpr MenuItemTemplate kMenu{m['id']}Items[] = {{")
        for it in m["items"]:
            lines.append(f"    {{{it['depth']}, {b(it['popup'])}, {b(it['sep'])}, {b(it['grayed'])}, {it['cmd']}, "
                         f"{cpp_text(it['text'])}}},")
        lines.append("};")
    lines.append("constexpr DialogTemplate kDialogs[] = {")
    for d in dialogs:
        lines.append(f"    {{{d['id']}, {cpp_text(d['caption'])}, {d['menu']}, {d['w']}, {d['h']}, "
                     f"kDialog{d['id']}Controls}},")
    lines.append("};")
    if menus:
        lines.append("constexpr MenuTemplate kMenus[] = {")
        for m in menus:
            lines.append(f"    {{{m['id']}, kMenu{m['id']}Items}},")
        lines.append("};")
    lines += ["", "}  // namespace", "", "const DialogTemplate* FindDialogTemplate(int id) {",
              "    for (const DialogTemplate& d : kDialogs) {", "        if (d.id == id) return &d;", "    }",
              "    return nullptr;", "}", "", "const MenuTemplate* FindMenuTemplate(int id) {"]
    if menus:
        lines += ["    for (const MenuTemplate& m : kMenus) {", "        if (m.id == id) return &m;", "    }"]
    lines += ["    return nullptr;", "}", "", "}  // namespace resources", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
