#!/usr/bin/env python3
"""Alternates runs of the launcher, a minimal Qt window, the minimal window with the
launcher's captions and (if given) the window with the whole content of the launcher's
first frame, under one Xvfb server, and prints median wall time to the first paint and
median peak memory, with ratios.

The server does not reset between clients, as a desktop's never does: by default Xvfb
starts over whenever its last client leaves, which adds some 40 ms of server start to
every program's start here. XVFB_RESET=1 measures with that reset, as earlier figures
were."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(binary, env):
    start = time.monotonic()
    proc = subprocess.Popen([binary], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    painted_at = None
    output = b""
    for line in proc.stdout:
        output += line
        if line.startswith(b"painted") and painted_at is None:
            painted_at = time.monotonic()
    _, status, usage = os.wait4(proc.pid, 0)
    if painted_at is None or status != 0:
        sys.exit(f"{binary} did not paint (status {status}): {output!r}")
    cpu = usage.ru_utime + usage.ru_stime
    return painted_at - start, usage.ru_maxrss / 1024.0, output.decode(), cpu


def main():
    launcher, minimal, text, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    page = sys.argv[5] if len(sys.argv) > 5 else None
    reset = os.environ.get("XVFB_RESET") == "1"
    home = tempfile.mkdtemp(prefix="launcher-bench-")
    # Music stays off: no switch file beside the program, no user settings.
    switch = os.path.join(os.path.dirname(os.path.abspath(launcher)), "Music configuration.ini")
    if os.path.exists(switch):
        os.remove(switch)
    xvfb = subprocess.Popen(["Xvfb", ":77", "-screen", "0", "1280x800x24", "-nolisten", "tcp"]
                            + ([] if reset else ["-noreset"]), stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    env = dict(os.environ, DISPLAY=":77", HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               LAUNCHER_EXIT_ON_FIRST_PAINT="1", QT_QPA_PLATFORM="xcb")
    programs = (("launcher", launcher), ("minimal", minimal), ("text", text)) + ((("page", page),) if page else ())
    results = {name: [] for name, _ in programs}
    cpus = {name: [] for name, _ in programs}
    web_loaded = False
    modules_loaded = set()
    try:
        for _, binary in programs:  # warm the page cache once
            run_once(binary, env)
        for _ in range(runs):
            for name, binary in programs:
                seconds, mib, out, cpu = run_once(binary, env)
                results[name].append((seconds, mib))
                cpus[name].append(cpu)
                if name == "launcher" and "web-engine-loaded=1" in out:
                    web_loaded = True
                if name == "launcher":
                    modules_loaded.update(m for m in ("net", "sound") if f"{m}-loaded=1" in out)
    finally:
        xvfb.terminate()
        xvfb.wait()
    med = {n: (statistics.median(t for t, _ in r), statistics.median(m for _, m in r)) for n, r in results.items()}

    def spread(name):
        times = sorted(t * 1000 for t, _ in results[name])
        mems = sorted(m for _, m in results[name])
        return f"runs {times[0]:.1f}-{times[-1]:.1f} ms, {mems[0]:.1f}-{mems[-1]:.1f} MiB"

    lt, lm = med["launcher"]
    mt, mm = med["minimal"]
    tt, tm = med["text"]
    print(f"runs: {runs} each, alternated; X server {'resets after each program' if reset else 'never resets'}")
    print(f"minimal Qt window     : {mt * 1000:7.1f} ms to first paint, {mm:6.1f} MiB peak RSS ({spread('minimal')})")
    print(f"minimal + captions    : {tt * 1000:7.1f} ms to first paint, {tm:6.1f} MiB peak RSS ({spread('text')})")
    print(f"launcher              : {lt * 1000:7.1f} ms to first paint, {lm:6.1f} MiB peak RSS ({spread('launcher')})")
    print(f"launcher vs minimal   : time {lt / mt:.3f}x, memory {lm / mm:.3f}x")
    print(f"captions alone        : time {tt / mt:.3f}x, memory {tm / mm:.3f}x of the minimal window")
    print(f"launcher vs captions  : time {lt / tt:.3f}x, memory {lm / tm:.3f}x (target <= 1.15 each)")
    if page:
        pt, pm = med["page"]
        print(f"first-frame content   : {pt * 1000:7.1f} ms to first paint, {pm:6.1f} MiB peak RSS ({spread('page')})")
        print(f"launcher vs content   : time {lt / pt:.3f}x, memory {lm / pm:.3f}x (what the program adds to what it shows)")
        print(f"content vs captions   : time {pt / tt:.3f}x, memory {pm / tm:.3f}x (the floor for the launcher's frame)")
    # Processor time is steadier than wall time where other work shares the machine.
    cpu_ms = {n: statistics.median(c) * 1000 for n, c in cpus.items()}
    print("processor time, start to exit (user + system, all threads): "
          + ", ".join(f"{n} {cpu_ms[n]:.1f} ms" for n, _ in programs))
    print(f"launcher vs captions  : processor time {cpu_ms['launcher'] / cpu_ms['text']:.3f}x"
          + (f", vs content {cpu_ms['launcher'] / cpu_ms['page']:.3f}x" if page else ""))
    print(f"web engine loaded with music off: {'yes' if web_loaded else 'no'}")
    print(f"network or sound module loaded at start: {', '.join(sorted(modules_loaded)) or 'no'}")


if __name__ == "__main__":
    main()
