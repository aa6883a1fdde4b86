"""Prints, as JSON, what a screen reader is told about a running program: every push
button and label of the named application, with its name, whether it is showing, its
place on the screen and the name of its window. With --focused, only the object that has the keyboard focus
(null when none has). Run with Debian's python3 (python3-pyatspi)."""
import json
import sys

import pyatspi

ROLES = {"push button", "label"}


def describe(accessible, state, window=""):
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return {
        "window": window,
        "name": accessible.name,
        "role": accessible.getRoleName(),
        "showing": state.contains(pyatspi.STATE_SHOWING),
        "focused": state.contains(pyatspi.STATE_FOCUSED),
        "rect": [extents.x, extents.y, extents.width, extents.height],
    }


def walk(accessible, out, depth=0, window=""):
    if accessible is None or depth > 40:
        return
    try:
        if depth == 1:
            window = accessible.name
        if accessible.getRoleName() in ROLES:
            out.append(describe(accessible, accessible.getState(), window))
        for i in range(accessible.childCount):
            walk(accessible.getChildAtIndex(i), out, depth + 1, window)
    except Exception:  # an object that went away while it was read
        pass


def focused(accessible, depth=0):
    """The focused object among the showing ones: hidden pages are not entered."""
    if accessible is None or depth > 40:
        return None
    try:
        state = accessible.getState()
        if depth > 1 and not state.contains(pyatspi.STATE_SHOWING):
            return None
        if state.contains(pyatspi.STATE_FOCUSED):
            return describe(accessible, state)
        for i in range(accessible.childCount):
            found = focused(accessible.getChildAtIndex(i), depth + 1)
            if found:
                return found
    except Exception:
        pass
    return None


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    only_focused = "--focused" in sys.argv
    pids = [int(a[len("--pid="):]) for a in sys.argv[1:] if a.startswith("--pid=")]
    out = []
    found = None
    if args:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != args[0]:
                continue
            if pids and app.get_process_id() not in pids:
                continue
            if True:
                if only_focused:
                    found = found or focused(app)
                else:
                    walk(app, out)
    print(json.dumps(found if only_focused else out, ensure_ascii=False))


if __name__ == "__main__":
    main()
