#!/usr/bin/env python3
"""Fails when a source file includes from a folder its layer may not look into.

Each folder under src/ is one target, and the targets are layers: a folder includes only
from itself and from the folders listed for it below. An include from a folder that is
not listed (one above it, or a sibling feature area) is reported with file and line.

    scripts/layer-check.py [--root DIR]   check the tree (default: the project)
    scripts/layer-check.py --self-test    show that an upward include is caught
"""
import argparse
import os
import re
import sys
import tempfile

BELOW_FRAME = ["platform", "toolkit", "core", "download"]
FEATURE = ["frame"] + BELOW_FRAME

# What each folder may include besides itself.
ALLOWED = {
    "download": [],
    "core": ["download"],
    "toolkit": ["core", "download"],
    "platform": ["toolkit", "core", "download"],
    "frame": BELOW_FRAME,
    "catalogue": FEATURE,
    "pictures": FEATURE,
    "videoparse": FEATURE,
    "music": FEATURE,
    "update": FEATURE,
    # The package manifests' reader (build-host tools and tests).
    "winget": ["core"],
    "app": ["catalogue", "pictures", "videoparse", "music", "update"] + FEATURE,
    # The modules the program loads on first use.
    "modules/net": ["core", "download"],
    "modules/sound": ["core"],
    "modules/web": ["toolkit", "core"],
    # src/main.cpp: the program.
    "": ["app"],
}
# Headers the build generates (the version), open to every layer.
GENERATED = {"launcher"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(relative_dir):
    """The layer a folder under src/ belongs to: the longest listed prefix."""
    best = None
    for name in ALLOWED:
        if name == "":
            continue
        if relative_dir == name or relative_dir.startswith(name + "/"):
            if best is None or len(name) > len(best):
                best = name
    if best is None and relative_dir == "":
        return ""
    return best


def check(root):
    src = os.path.join(root, "src")
    faults = []
    for dirpath, _dirs, files in os.walk(src):
        rel_dir = os.path.relpath(dirpath, src).replace(os.sep, "/")
        rel_dir = "" if rel_dir == "." else rel_dir
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".hpp", ".in")):
                continue
            path = os.path.join(dirpath, name)
            shown = os.path.relpath(path, root)
            layer = layer_of(rel_dir)
            if layer is None:
                faults.append(f"{shown}: the folder src/{rel_dir} is in no layer (add it to the table)")
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if "/" not in target:
                        # A header beside the file, or one the build generates next to it.
                        continue
                    if target.startswith("../"):
                        faults.append(f"{shown}:{number}: includes \"{target}\" by a relative path")
                        continue
                    head = target.rsplit("/", 1)[0]
                    if head.split("/")[0] in GENERATED:
                        continue
                    to = layer_of(head)
                    if to is None:
                        faults.append(f"{shown}:{number}: includes \"{target}\" from no known layer")
                    elif to != layer and to not in ALLOWED[layer]:
                        where = f"src/{layer}" if layer else "src"
                        faults.append(f"{shown}:{number}: {where} may not include \"{target}\" "
                                      f"(src/{to} is not below it)")
    return faults


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "src/core/config.cpp": '#include "core/config.h"\n#include "download/download.h"\n',
            "src/core/worker.cpp": '#include "frame/app.h"\n',
            "src/music/player.cpp": '#include "frame/app.h"\n#include "pictures/viewers.h"\n',
            "src/app/startup.cpp": '#include "music/player.h"\n#include "launcher/version.h"\n',
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        faults = check(root)
        expected = [
            'src/core/worker.cpp:1: src/core may not include "frame/app.h" (src/frame is not below it)',
            'src/music/player.cpp:2: src/music may not include "pictures/viewers.h" '
            "(src/pictures is not below it)",
        ]
        if sorted(faults) != sorted(expected):
            print("layer-check self-test: expected", expected, "got", faults, file=sys.stderr)
            return 1
    print("layer-check self-test: an upward and a sideways include are caught, the rest passes")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    faults = check(os.path.abspath(args.root))
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"layer-check: {len(faults)} include(s) against the layers", file=sys.stderr)
        return 1
    print("layer-check: every include looks down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
