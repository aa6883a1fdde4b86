"""Drives the launcher's navigation strip on a private Xvfb and reports the time from
each press to the repaint that shows the page (printed by the program when
LAUNCHER_TRACE_PAGE_SWITCH is set). Each run starts the program afresh, so every run
has first shows (the page is built) and later shows (the page exists)."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SCREEN = (1280, 800)
MAIN = (950, 650)
ENTRIES = 13


def percentile(values, p):
    ordered = sorted(values)
    k = max(0, min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[k]


def free_display():
    for n in range(140, 200):
        if not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise SystemExit("no free X display number")


def main():
    binary, runs = sys.argv[1], int(sys.argv[2])
    display = free_display()
    home = tempfile.mkdtemp(prefix="pageswitch-")
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               QTWEBENGINE_DISABLE_SANDBOX="1", LAUNCHER_TRACE_PAGE_SWITCH="1")
    env.pop("QT_QPA_PLATFORM", None)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "%dx%dx24" % SCREEN],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    left = (SCREEN[0] - MAIN[0]) // 2
    top = (SCREEN[1] - MAIN[1]) // 2
    first, again = [], []
    by_page = {}
    try:
        for run in range(runs):
            program = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
            time.sleep(2.5)
            # 1..12, then 0 (shown at start, so never "first"), then all again.
            order = list(range(1, ENTRIES)) + [0] + list(range(1, ENTRIES)) + [0]
            for k in order:
                x = left + 1 + 72 * k + 32
                y = top + 1 + 40 + 17
                subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)
                time.sleep(0.25)
            program.terminate()
            out, _ = program.communicate(timeout=10)
            for line in out.splitlines():
                parts = line.split()
                if len(parts) == 4 and parts[0] == "page-switch":
                    (first if parts[2] == "first" else again).append(float(parts[3]))
                    by_page.setdefault(parts[1], []).append(float(parts[3]))
    finally:
        wm.terminate()
        xvfb.terminate()
        shutil.rmtree(home, ignore_errors=True)

    every = first + again
    if not every:
        raise SystemExit("no page switch was measured")

    def line(name, values):
        return "%-16s n=%3d  median %6.2f ms  p95 %6.2f ms  max %6.2f ms  min %6.2f ms" % (
            name, len(values), statistics.median(values), percentile(values, 95), max(values), min(values))

    print("page switch, press to painted page (%d runs of the program)" % runs)
    if first:
        print(line("first show", first))
    if again:
        print(line("later shows", again))
    print(line("all", every))
    print("median per page: " + "  ".join("%s %.1f" % (page, statistics.median(v)) for page, v in sorted(
        by_page.items(), key=lambda item: int(item[0]) if item[0].isdigit() else item[0])))
    print("target: p95 <= 16 ms -> %s" % ("met" if percentile(every, 95) <= 16.0 else "NOT met"))


if __name__ == "__main__":
    main()
