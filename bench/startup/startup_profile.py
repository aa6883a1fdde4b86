#!/usr/bin/env python3
"""Start-up memory and time profile of the launcher against the minimal window with the
launcher's captions (and the bare minimal window), each to its first paint, music off,
on a private Xvfb:
  1. heaptrack: peak heap, top allocation sites by peak, and the peak split by what
     asked for it (fontconfig, fonts, style sheet, icons, widgets, our code...);
  2. /proc/<pid>/smaps after the first paint: resident memory by mapping (libraries,
     heap, fonts, caches), beside VmHWM;
  3. perf (if it works here): CPU time by library and by function (self), and inclusive
     time in the program's own functions, per start.
Raw files stay in OUT (heaptrack data, perf data, stack files)."""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

PERF_RUNS = int(os.environ.get("PERF_RUNS", "5"))
PERF_FREQ = 999

# What asked for a heap block, first match over the whole stack wins.
CATEGORIES = [
    ("fontconfig", re.compile(r"\bFc[A-Z]|fontconfig", re.I)),
    ("Qt font database", re.compile(r"QFontDatabase|QFontconfigDatabase|QFontDef|QtFontFamily")),
    ("glyphs, font engines, text layout", re.compile(r"\bFT_|QFontEngine|QFreetype|QFontCache|QTextEngine|"
                                                     r"QTextLayout|QStackTextEngine|hb_|harfbuzz|QFontMetrics")),
    ("style sheet", re.compile(r"QStyleSheetStyle|QCss|QRenderRule|setStyleSheet|StyleSheet")),
    ("icons and pictures", re.compile(r"QIcon|QPixmap|QImage|QSvg|png_|jpeg|QPainterPath|tileIcon|TileIcon",
                                      re.I)),
    ("X11 / xcb platform", re.compile(r"xcb|QXcb|\bX[A-Z][a-z]|xkb|QBackingStore|QPlatform")),
    ("our code (other)", re.compile(r"launcher::")),
    ("Qt widgets (other)", re.compile(r"QWidget|QLayout|QLabel|QAbstractButton|QPushButton|QStyle|QApplication")),
    ("Qt plugins, resources, meta types", re.compile(r"QFactoryLoader|QPluginLoader|QLibrary|QResource|QMetaType|"
                                                     r"QMimeDatabase|QLocale|QTranslator")),
    ("dynamic loader", re.compile(r"_dl_|dlopen|dl_open")),
]


def free_display():
    for n in range(140, 240):
        if not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise SystemExit("no free X display number")


def mib(n):
    return n / 1048576.0


def heap_profile(name, binary, env, out):
    base = os.path.join(out, "heaptrack-" + name)
    for old in os.listdir(out):
        if old.startswith("heaptrack-%s." % name):
            os.remove(os.path.join(out, old))
    subprocess.run(["heaptrack", "-o", base, binary], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    data = [f for f in os.listdir(out) if f.startswith("heaptrack-%s." % name)]
    if not data:
        raise SystemExit("heaptrack wrote nothing for " + name)
    data = os.path.join(out, data[0])
    text = subprocess.run(["heaptrack_print", "-f", data, "-p", "-n", "25", "-s", "3", "-a", "0", "-T", "0"],
                          capture_output=True, text=True, check=True).stdout
    with open(os.path.join(out, name + "-peaks.txt"), "w") as f:
        f.write(text)
    stacks = os.path.join(out, name + "-peak.stacks")
    subprocess.run(["heaptrack_print", "-f", data, "-p", "0", "-a", "0", "-T", "0", "--flamegraph-cost-type",
                    "peak", "-F", stacks], capture_output=True, text=True, check=True)
    peak = re.search(r"peak heap memory consumption: (.*)", text)
    rss = re.search(r"peak RSS \(including heaptrack overhead\): (.*)", text)
    calls = re.search(r"calls to allocation functions: (.*)", text)
    return {"text": text, "stacks": stacks, "peak": peak.group(1) if peak else "?",
            "rss": rss.group(1) if rss else "?", "calls": calls.group(1) if calls else "?"}


def read_stacks(path):
    out = []
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            stack, _, cost = line.rpartition(" ")
            if stack and cost.isdigit():
                out.append((stack.split(";"), int(cost)))
    return out


def categorise(stacks):
    totals = collections.Counter()
    for frames, cost in stacks:
        whole = ";".join(frames)
        for category, pattern in CATEGORIES:
            if pattern.search(whole):
                totals[category] += cost
                break
        else:
            totals["other"] += cost
    return totals


def own_functions(stacks, limit=25):
    """Peak heap under each of the program's own functions (inclusive)."""
    inclusive = collections.Counter()
    for frames, cost in stacks:
        for frame in set(frames):
            if "launcher::" in frame:
                inclusive[re.sub(r"\(.*", "", frame)] += cost
    return inclusive.most_common(limit)


def mapping_class(path):
    if not path:
        return "anonymous (malloc arenas, mmap'd blocks)"
    if path == "[heap]":
        return "[heap] (brk)"
    if path.startswith("["):
        return path
    base = os.path.basename(path)
    if re.search(r"\.(ttf|ttc|otf|pcf|pfb)(\.gz)?$", base, re.I):
        return "font " + base
    if "fontconfig" in path and "cache" in base:
        return "fontconfig caches (mapped)"
    if base.startswith("memfd:") or path.startswith("/memfd:") or "SYSV" in base or path.startswith("/dev/shm"):
        return "shared memory (X image transfer)"
    m = re.match(r"(lib[\w+\-]+?)(?:-[\d.]+)?\.so", base)
    if m:
        return m.group(1) + ".so"
    return base


def read_smaps(pid, path=None):
    """Resident and private dirty bytes by mapping class. Pages of a mapped file (fonts,
    libraries) count in RSS but are shared, clean page cache; what the process alone
    costs is its dirty memory."""
    rss = collections.Counter()
    dirty = collections.Counter()
    current = None
    with open(path or "/proc/%d/smaps" % pid) as f:
        for line in f:
            head = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                current = mapping_class(" ".join(head[5:]) if len(head) > 5 else "")
            elif head and head[0] == "Rss:":
                rss[current] += int(head[1]) * 1024
            elif head and head[0] == "Private_Dirty:":
                dirty[current] += int(head[1]) * 1024
    rss = {k: (v, dirty[k]) for k, v in rss.items()}
    rss = collections.defaultdict(lambda: (0, 0), rss)
    status = open("/proc/%d/status" % pid).read()
    hwm = int(re.search(r"VmHWM:\s+(\d+)", status).group(1)) * 1024
    now = int(re.search(r"VmRSS:\s+(\d+)", status).group(1)) * 1024
    return rss, hwm, now


def smaps_profile(binary, env, out):
    """Mappings right after the first paint (the launcher copies its own smaps then,
    LAUNCHER_BENCH_SMAPS; the minimal windows stay open after printing "painted"), and
    the totals 1.5 s later (the launcher builds its other pages while idle meanwhile)."""
    copy = os.path.join(out, "smaps-at-first-paint")
    run_env = dict(env, LAUNCHER_BENCH_SMAPS=copy, BENCH_KEEP_OPEN="1")
    proc = subprocess.Popen([binary], env=run_env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        for line in proc.stdout:
            if line.startswith("smaps-written"):
                first = read_smaps(proc.pid, copy)
                break
            if line.startswith("painted"):
                first = read_smaps(proc.pid)
                break
        else:
            raise SystemExit("%s did not report its first paint" % binary)
        time.sleep(1.5)
        _, hwm, now = read_smaps(proc.pid)
        return first + (hwm, now)
    finally:
        proc.kill()
        proc.wait()


def perf_profile(name, binary, env, out):
    data = os.path.join(out, "perf-%s.data" % name)
    script = "for i in $(seq %d); do \"$0\" >/dev/null 2>&1; done" % PERF_RUNS
    record = subprocess.run(["perf", "record", "-q", "-F", str(PERF_FREQ), "--call-graph", "dwarf,16384", "-o", data,
                             "--", "sh", "-c", script, binary], env=env, capture_output=True, text=True)
    if record.returncode != 0:
        return None
    # Self time by library and by function; inclusive time of the program's functions.
    by_dso = collections.Counter()
    by_sym = collections.Counter()
    inclusive = collections.Counter()
    dump = subprocess.run(["perf", "script", "--no-inline", "-i", data, "-F", "comm,ip,sym,dso"], capture_output=True,
                          text=True, errors="replace").stdout
    for block in dump.split("\n\n"):
        lines = [l for l in block.split("\n") if l.strip()]
        if len(lines) < 2:
            continue
        frames = []
        for l in lines[1:]:
            m = re.match(r"\s*[0-9a-f]+\s+(.*?)\s+\((.*)\)$", l)
            if m:
                frames.append((re.sub(r"\+0x[0-9a-f]+$", "", m.group(1)), os.path.basename(m.group(2))))
        if not frames:
            continue
        sym = frames[0][0]
        dso = next((d for _, d in frames if d != "inlined"), "inlined")
        by_dso[dso] += 1
        by_sym["%s [%s]" % (sym, dso)] += 1
        for s in {f[0] for f in frames if "launcher::" in f[0] or f[0] in ("main",)}:
            inclusive[s] += 1
    return by_dso, by_sym, inclusive


def main():
    launcher, text, minimal, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    switch = os.path.join(os.path.dirname(os.path.abspath(launcher)), "Music configuration.ini")
    if os.path.exists(switch):
        os.remove(switch)  # music off
    home = tempfile.mkdtemp(prefix="launcher-profile-")
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    base_env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                    QT_QPA_PLATFORM="xcb")
    exit_env = dict(base_env, LAUNCHER_EXIT_ON_FIRST_PAINT="1")
    programs = [("launcher", launcher), ("captions", text), ("minimal", minimal)]
    try:
        for _, binary in programs:  # warm the page and font caches
            subprocess.run([binary], env=exit_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        heaps = {n: heap_profile(n, b, exit_env, out) for n, b in programs}
        maps = {n: smaps_profile(b, base_env, out) for n, b in programs}
        perf = {}
        if shutil.which("perf"):
            perf = {n: perf_profile(n, b, exit_env, out) for n, b in programs[:2]}
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)

    print("== heap (heaptrack), start to first paint ==")
    for n, _ in programs:
        h = heaps[n]
        print("%-9s peak heap %-10s  peak RSS under heaptrack %-10s  allocation calls %s" % (
            n, h["peak"], h["rss"], h["calls"]))
    cats = {n: categorise(read_stacks(heaps[n]["stacks"])) for n, _ in programs}
    names = [c for c, _ in CATEGORIES] + ["other"]
    print("\npeak heap by what asked for it (MiB)      %10s %10s %10s %12s" % (
        "launcher", "captions", "minimal", "launcher-capt"))
    for c in names:
        a, b, m = cats["launcher"][c], cats["captions"][c], cats["minimal"][c]
        print("  %-38s %10.2f %10.2f %10.2f %+12.2f" % (c, mib(a), mib(b), mib(m), mib(a - b)))
    tot = {n: sum(cats[n].values()) for n, _ in programs}
    print("  %-38s %10.2f %10.2f %10.2f %+12.2f" % ("total", mib(tot["launcher"]), mib(tot["captions"]),
                                                    mib(tot["minimal"]), mib(tot["launcher"] - tot["captions"])))
    print("\nlauncher: peak heap under its own functions (inclusive, MiB):")
    for fn, cost in own_functions(read_stacks(heaps["launcher"]["stacks"])):
        print("  %8.2f  %s" % (mib(cost), fn))
    print("\nlauncher: top allocation sites by peak: see %s" % os.path.join(out, "launcher-peaks.txt"))
    for block in heaps["launcher"]["text"].split("PEAK MEMORY CONSUMERS", 1)[-1].split("\n\n")[1:11]:
        first = [l for l in block.strip().split("\n") if l.strip()][:2]
        if first:
            print("  " + " | ".join(l.strip() for l in first))

    print("\n== resident memory at the first paint, /proc/<pid>/smaps ==")
    for n, _ in programs:
        print("%-9s RSS %6.1f MiB at the first paint; 1.5 s later VmRSS %6.1f MiB, VmHWM %6.1f MiB" % (
            n, mib(sum(v[0] for v in maps[n][0].values())), mib(maps[n][4]), mib(maps[n][3])))
    rows = set(maps["launcher"][0]) | set(maps["captions"][0])
    diff = sorted(rows, key=lambda r: -(maps["launcher"][0][r][0] - maps["captions"][0][r][0]))
    print("  %-40s %17s %17s %17s" % ("mapping, MiB: RSS / private dirty", "launcher", "captions", "difference"))
    for r in diff[:22]:
        (a, ad), (b, bd) = maps["launcher"][0][r], maps["captions"][0][r]
        if max(a, b) >= 65536:
            print("  %-40s %8.2f / %6.2f %8.2f / %6.2f %+8.2f / %+6.2f" % (
                r[:40], mib(a), mib(ad), mib(b), mib(bd), mib(a - b), mib(ad - bd)))
    for n in ("launcher", "captions"):
        total = sum(v[0] for v in maps[n][0].values())
        files = sum(v[0] - v[1] for v in maps[n][0].values())
        print("  %-9s RSS %.1f MiB = private dirty %.1f MiB + clean file-backed or shared %.1f MiB" % (
            n, mib(total), mib(total - files), mib(files)))

    if perf and all(perf.values()):
        print("\n== CPU (perf, %d starts each, %d Hz; ms per start) ==" % (PERF_RUNS, PERF_FREQ))
        per_start = 1000.0 / PERF_FREQ / PERF_RUNS
        for n in ("launcher", "captions"):
            print("%-9s %.1f ms of CPU per start (all threads)" % (n, sum(perf[n][0].values()) * per_start))
        dsos = set(perf["launcher"][0]) | set(perf["captions"][0])
        print("  %-40s %10s %10s %10s" % ("library (self)", "launcher", "captions", "difference"))
        for d in sorted(dsos, key=lambda d: -(perf["launcher"][0][d] - perf["captions"][0][d]))[:15]:
            a, b = perf["launcher"][0][d], perf["captions"][0][d]
            print("  %-40s %10.1f %10.1f %+10.1f" % (d[:40], a * per_start, b * per_start, (a - b) * per_start))
        print("  launcher, top functions (self, ms per start):")
        for s, c in perf["launcher"][1].most_common(25):
            print("    %7.1f  %s" % (c * per_start, s[:110]))
        print("  launcher, own functions (inclusive, ms per start):")
        for s, c in perf["launcher"][2].most_common(20):
            print("    %7.1f  %s" % (c * per_start, s[:110]))
    else:
        print("\n(perf did not run here; CPU profile skipped)")


if __name__ == "__main__":
    main()
