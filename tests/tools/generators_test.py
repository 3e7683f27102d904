#!/usr/bin/env python3
"""The committed generated assets are what their generators write.

Runs tools/gen_levels.py, tools/gen_sounds.sh and tools/gen_icons.py into a temporary folder
and compares every file they write with the committed one, byte for byte. It also fails when
a committed level file is not written by the generator (a hand-made level the generator would
not keep).
"""
import filecmp
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        return f"{' '.join(command)} failed ({done.returncode}):\n{done.stdout}{done.stderr}"
    return None


def written_files(folder):
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            yield os.path.relpath(path, folder)


def main():
    with tempfile.TemporaryDirectory(prefix="panroll-gen-") as tmp:
        out = {name: os.path.join(tmp, name) for name in ("levels", "sounds", "icons")}
        jobs = [
            [sys.executable, os.path.join(ROOT, "tools", "gen_levels.py"), "--out", out["levels"]],
            ["bash", os.path.join(ROOT, "tools", "gen_sounds.sh"), "--out", out["sounds"]],
            [sys.executable, os.path.join(ROOT, "tools", "gen_icons.py"), "--out", out["icons"]],
        ]
        with ThreadPoolExecutor(len(jobs)) as pool:
            errors = [e for e in pool.map(run, jobs) if e]
        if errors:
            print("\n".join(errors))
            return 1
        # Where each generator's output lives in the repository.
        committed = {"levels": ASSETS, "sounds": os.path.join(ASSETS, "sounds"),
                     "icons": os.path.join(ASSETS, "icons")}
        problems = []
        for kind, folder in out.items():
            files = sorted(written_files(folder))
            if not files:
                problems.append(f"{kind}: the generator wrote nothing")
            for rel in files:
                mine = os.path.join(committed[kind], rel)
                if not os.path.exists(mine):
                    problems.append(f"{kind}: {rel} is generated but not committed")
                elif not filecmp.cmp(os.path.join(folder, rel), mine, shallow=False):
                    problems.append(f"{kind}: committed {os.path.relpath(mine, ROOT)} differs from "
                                    f"what the generator writes")
        generated_levels = set(written_files(os.path.join(out["levels"], "levels")))
        for name in sorted(os.listdir(os.path.join(ASSETS, "levels"))):
            if name.endswith(".json") and name not in generated_levels:
                problems.append(f"levels: assets/levels/{name} is committed but not generated")
        if problems:
            print("\n".join(problems))
            print("Rerun the generator (see docs/levels.md) or mend it so that both agree.")
            return 1
        print("generated assets match the committed files")
        return 0


if __name__ == "__main__":
    sys.exit(main())
