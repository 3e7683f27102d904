#!/usr/bin/env python3
"""Every project include under src/ is one its folder may make.

The rules are the table "What each folder may include" in docs/architecture.md; this reads
them from there, so the document and the check never disagree.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOC = os.path.join(ROOT, "docs", "architecture.md")
SRC = os.path.join(ROOT, "src")
LAYERS = ("ecs", "engine", "game", "app")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_rules():
    with open(DOC, encoding="utf-8") as f:
        text = f.read()
    start = text.find("## What each folder may include")
    if start < 0:
        sys.exit(f"{DOC}: no section \"What each folder may include\"")
    rules = {}
    for line in text[start:].splitlines()[1:]:
        if line.startswith("## "):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`")
        rules[folder] = [e.strip().strip("`") for e in cells[1].split(",") if e.strip()]
    if not rules:
        sys.exit(f"{DOC}: the folder table is empty")
    return rules


def row_for(folder, rules):
    while folder:
        if folder in rules:
            return folder
        folder = os.path.dirname(folder)
    return None


def matches(entry, header, header_folder):
    if entry.endswith("/**"):
        base = entry[:-3]
        return header_folder == base or header_folder.startswith(base + "/")
    if entry.endswith(".h"):
        return header == entry
    return header_folder == entry


def under(entry, header_folder):
    return header_folder == entry or header_folder.startswith(entry + "/")


def allowed(entries, header):
    header_folder = os.path.dirname(header)
    if any(e.startswith("not ") and under(e[4:], header_folder) for e in entries):
        return False
    return any(not e.startswith("not ") and matches(e, header, header_folder) for e in entries)


def main():
    rules = read_rules()
    problems = []
    for base, _, names in os.walk(SRC):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(base, name)
            folder = os.path.relpath(base, SRC).replace(os.sep, "/")
            row = row_for(folder, rules)
            rel = os.path.relpath(path, ROOT)
            if row is None:
                problems.append(f"{rel}: its folder {folder} has no row in the table")
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1).split("/")[0] not in LAYERS:
                        continue
                    header = m.group(1)
                    if not allowed(rules[row], header):
                        problems.append(f"{rel}:{number}: includes \"{header}\", which {row}/ may "
                                        f"not (docs/architecture.md, \"What each folder may "
                                        f"include\")")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the folder map")
        return 1
    print("every include follows the folder map")
    return 0


if __name__ == "__main__":
    sys.exit(main())
