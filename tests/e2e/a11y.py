"""Prints, as JSON, what a screen reader is told about a running program: every push
button and label of the named application, with its name, whether it is showing and
its place on the screen. Run with Debian's python3 (python3-pyatspi)."""
import json
import sys

import pyatspi

ROLES = {"push button", "label"}


def walk(accessible, out, depth=0):
    if accessible is None or depth > 40:
        return
    try:
        role = accessible.getRoleName()
        if role in ROLES:
            extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            out.append({
                "name": accessible.name,
                "role": role,
                "showing": accessible.getState().contains(pyatspi.STATE_SHOWING),
                "rect": [extents.x, extents.y, extents.width, extents.height],
            })
        for i in range(accessible.childCount):
            walk(accessible.getChildAtIndex(i), out, depth + 1)
    except Exception:  # an object that went away while it was read
        pass


def main():
    out = []
    if len(sys.argv) > 1:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == sys.argv[1]:
                walk(app, out)
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main()
