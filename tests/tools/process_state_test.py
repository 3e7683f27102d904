#!/usr/bin/env python3
"""Checks that our libraries keep no writable state at namespace or class-static scope
beyond what docs/architecture.md lists under "Process-wide state".

Usage: process_state_test.py ARCHITECTURE_MD LIBRARY.a...

`nm -C` names every object the libraries define in writable memory (kinds B, b, D, d, V,
u, G, g, S, s): globals, class statics and function-local statics. Compiler bookkeeping
(guard variables, vtables, type information) and what the C++ library, nlohmann/json and
Bullet keep in their inline functions are left out. Every other symbol must match a
pattern of the table (`*` stands for any text). A listed pattern that this build does not
have is named but does not fail: GCC and Clang keep different constants writable.
"""
import re
import subprocess
import sys

WRITABLE_KINDS = set("BbDdVuGgSs")
BOOKKEEPING = re.compile(
    r"^(guard variable for |typeinfo |vtable for |VTT for |construction vtable |DW\.ref\.|\.|__|"
    r"std::|__gnu_cxx::|nlohmann::|bt[A-Z]|fmt::|CLI::|_GLOBAL__)"
)
SECTION = "## Process-wide state"


def patterns(doc_path):
    text = open(doc_path, encoding="utf-8").read()
    start = text.find(SECTION)
    if start < 0:
        sys.exit(f"{doc_path}: no '{SECTION}' section")
    end = text.find("\n## ", start + len(SECTION))
    section = text[start : end if end >= 0 else len(text)]
    found = []
    for line in section.splitlines():
        cells = line.split("|")
        if len(cells) < 3 or set(cells[1].strip()) <= set("-"):
            continue
        found += re.findall(r"`([^`]+)`", cells[2])
    if not found:
        sys.exit(f"{doc_path}: the '{SECTION}' table lists no symbol")
    return found


def to_regex(pattern):
    return re.compile("^" + ".*".join(re.escape(part) for part in pattern.split("*")) + "$")


def writable_symbols(libraries):
    symbols = set()
    for library in libraries:
        out = subprocess.run(
            ["nm", "-C", "--defined-only", library], check=True, capture_output=True, text=True
        ).stdout
        for line in out.splitlines():
            parts = line.split(" ", 2)
            if len(parts) != 3 or parts[1] not in WRITABLE_KINDS:
                continue
            name = parts[2].replace("[abi:cxx11]", "")
            if not BOOKKEEPING.match(name):
                symbols.add(name)
    return symbols


def main():
    doc, libraries = sys.argv[1], sys.argv[2:]
    listed = [(p, to_regex(p)) for p in patterns(doc)]
    symbols = writable_symbols(libraries)
    unlisted = sorted(s for s in symbols if not any(r.match(s) for _, r in listed))
    unused = [p for p, r in listed if not any(r.match(s) for s in symbols)]
    for symbol in unlisted:
        print(f"process-wide state not listed in {doc}: {symbol}")
    for pattern in unused:
        print(f"note: {doc} lists process-wide state that this build does not have: {pattern}")
    if unlisted:
        return 1
    print(f"process_state: {len(symbols)} symbols, all of the {len(listed)} listed kinds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
