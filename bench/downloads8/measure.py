"""Eight catalogue downloads at once, from nginx on 127.0.0.1 serving files from a RAM
disk into a download folder on the RAM disk, through the real program (Release) on a
private Xvfb with openbox. While all eight transfers run, the program samples how late
a 5 ms timer fires on its GUI thread (LAUNCHER_BENCH_LATENCY) and this script reads
the GUI thread's CPU time from /proc. The busy window is the time in which the server
has eight transfers open (from /proc/net/tcp), less its first 0.3 s."""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ENTRIES = ["谷歌浏览器", "微信", "腾讯QQ", "腾讯企点", "Bandizip压缩", "搜狗输入法", "迅雷", "暴风影音"]
LATENCY_TARGET_MS = 20.0
CPU_TARGET_PERCENT = 5.0
SETTLE_S = 0.3
TICK = os.sysconf("SC_CLK_TCK")


def percentile(values, p):
    ordered = sorted(values)
    k = max(0, min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[k]


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def free_display():
    for n in range(140, 240):
        if not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise SystemExit("no free X display number")


def transfers_open(port):
    """Server-side sockets on the port in state ESTABLISHED."""
    count = 0
    with open("/proc/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            if fields[3] == "01" and int(fields[1].split(":")[1], 16) == port:
                count += 1
    return count


def thread_cpu_seconds(pid, tid):
    with open("/proc/%d/task/%d/stat" % (pid, tid)) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def process_cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def bytes_written(pid):
    """What the program has written (its downloads go out through pwrite)."""
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("wchar:"):
                return int(line.split()[1])
    return 0


def start_nginx(work, www, port):
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    os.makedirs(os.path.join(work, "logs"), exist_ok=True)
    os.makedirs(os.path.join(work, "tmp"), exist_ok=True)
    conf = os.path.join(work, "nginx.conf")
    tmp = os.path.join(work, "tmp")
    with open(conf, "w") as f:
        f.write("""worker_processes 2;
pid %(work)s/nginx.pid;
error_log %(work)s/logs/error.log;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_timeout 0;
    client_body_temp_path %(tmp)s;
    proxy_temp_path %(tmp)s;
    fastcgi_temp_path %(tmp)s;
    uwsgi_temp_path %(tmp)s;
    scgi_temp_path %(tmp)s;
    server {
        listen 127.0.0.1:%(port)d;
        root %(www)s;
    }
}
""" % {"work": work, "tmp": tmp, "port": port, "www": www})
    subprocess.run([nginx, "-p", work, "-c", conf], check=True)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return
        except OSError:
            time.sleep(0.05)
    raise SystemExit("nginx did not start")


def stop_nginx(work):
    try:
        with open(os.path.join(work, "nginx.pid")) as f:
            os.kill(int(f.read().strip()), 15)
    except (OSError, ValueError):
        pass


def run_queue_wait(pid):
    """Seconds the GUI thread has spent ready to run but waiting for a CPU (scheduler statistics)."""
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            return int(f.read().split()[1]) / 1e9
    except (OSError, IndexError, ValueError):
        return float("nan")


def one_run(binary, env, work, port, file_bytes, run, save_root):
    # The downloads and the program's data folder (its list of downloads) go to save_root:
    # the RAM disk, or with BENCH_SAVE_DIR a folder on a real disk.
    folder = os.path.join(save_root, "dl-%d" % run)
    os.makedirs(folder)
    config = os.path.join(work, "launcher-%d.toml" % run)
    with open(config, "w", encoding="utf-8") as f:
        f.write('[general]\ndownload_folder = "%s"\n[catalogue]\ndownload_connections = 1\n' % folder)
        for i, name in enumerate(ENTRIES):
            f.write('"%s" = "http://127.0.0.1:%d/file%d.bin"\n' % (name, port, i + 1))
        f.write("[catalogue.kind]\n")
        for name in ENTRIES:
            f.write('"%s" = "download"\n' % name)
    latency_file = os.path.join(work, "latency-%d.txt" % run)
    # Each run starts with an empty downloads list (the program keeps its rows in its data folder).
    run_env = dict(env, LAUNCHER_BENCH_PRESS=",".join(ENTRIES), LAUNCHER_BENCH_LATENCY=latency_file,
                   XDG_DATA_HOME=os.path.join(save_root, "data-%d" % run))
    program = subprocess.Popen([binary, "--config", config], env=run_env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    pid = program.pid
    result = None
    try:
        deadline = time.monotonic() + 60
        while transfers_open(port) < len(ENTRIES):
            if time.monotonic() > deadline or program.poll() is not None:
                raise SystemExit("run %d: the eight transfers never ran at once "
                                 "(files too small? BENCH_FILE_MIB)" % run)
            time.sleep(0.01)
        time.sleep(SETTLE_S)
        t0 = time.monotonic()
        gui0, all0, read0 = thread_cpu_seconds(pid, pid), process_cpu_seconds(pid), bytes_written(pid)
        wait0 = run_queue_wait(pid)
        while transfers_open(port) >= len(ENTRIES):
            time.sleep(0.02)
        t1 = time.monotonic()
        gui1, all1, read1 = thread_cpu_seconds(pid, pid), process_cpu_seconds(pid), bytes_written(pid)
        wait1 = run_queue_wait(pid)
        # Let every download finish, then check the files.
        deadline = time.monotonic() + 600
        while True:
            sizes = [os.path.getsize(os.path.join(folder, "file%d.bin" % (i + 1)))
                     if os.path.exists(os.path.join(folder, "file%d.bin" % (i + 1))) else -1
                     for i in range(len(ENTRIES))]
            # Done when the eight files are whole and nothing else is left in the folder.
            if all(s == file_bytes for s in sizes) and len(os.listdir(folder)) == len(ENTRIES):
                break
            if time.monotonic() > deadline:
                raise SystemExit("run %d: downloads did not complete: %s" % (run, sizes))
            time.sleep(0.1)
        result = (t0, t1, gui1 - gui0, all1 - all0, read1 - read0, wait1 - wait0)
    finally:
        program.terminate()
        try:
            program.communicate(timeout=15)
        except subprocess.TimeoutExpired:
            program.kill()
            program.communicate()
        shutil.rmtree(folder, ignore_errors=True)
    t0, t1, gui, whole, written, waited = result
    samples = []
    with open(latency_file) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 2 and t0 <= float(fields[0]) <= t1:
                samples.append(max(0.0, float(fields[1])))
    if not samples:
        raise SystemExit("run %d: no latency samples in the busy window" % run)
    return {"window": t1 - t0, "gui": gui, "whole": whole, "written": written, "samples": samples,
            "waited": waited}


def main():
    binary, runs, file_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    file_bytes = file_mib * 1048576
    work = tempfile.mkdtemp(prefix="launcher-bench-downloads8-", dir="/dev/shm")
    os.chmod(work, 0o755)  # nginx's workers read the files as another user
    save_root = work
    if os.environ.get("BENCH_SAVE_DIR"):
        save_root = tempfile.mkdtemp(prefix="launcher-bench-downloads8-", dir=os.environ["BENCH_SAVE_DIR"])
    www = os.path.join(work, "www")
    os.makedirs(www)
    # One file of random bytes under eight names (hard links): eight addresses.
    with open(os.path.join(www, "file1.bin"), "wb") as f:
        for _ in range(file_mib):
            f.write(os.urandom(1048576))
    os.chmod(os.path.join(www, "file1.bin"), 0o644)
    for i in range(2, len(ENTRIES) + 1):
        os.link(os.path.join(www, "file1.bin"), os.path.join(www, "file%d.bin" % i))
    port = free_port()
    display = free_display()
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), QTWEBENGINE_DISABLE_SANDBOX="1")
    env.pop("QT_QPA_PLATFORM", None)
    xvfb = wm = None
    results = []
    try:
        start_nginx(work, www, port)
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        for run in range(1, runs + 1):
            r = one_run(binary, env, work, port, file_bytes, run, save_root)
            results.append(r)
            s = r["samples"]
            print("run %d: window %5.2f s, %7.1f MiB/s saved, %5d samples; lateness p50 %6.2f p95 %6.2f p99 %6.2f "
                  "max %7.2f ms; GUI thread CPU %5.2f %%, whole program %6.1f %%; lateness in all %6.1f ms, "
                  "GUI thread ready but waiting for a CPU %6.1f ms" % (
                      run, r["window"], r["written"] / 1048576 / r["window"], len(s), statistics.median(s),
                      percentile(s, 95), percentile(s, 99), max(s), 100 * r["gui"] / r["window"],
                      100 * r["whole"] / r["window"], sum(s), 1000 * r["waited"]), flush=True)
    finally:
        if wm:
            wm.terminate()
        if xvfb:
            xvfb.terminate()
        stop_nginx(work)
        shutil.rmtree(work, ignore_errors=True)
        if save_root != work:
            shutil.rmtree(save_root, ignore_errors=True)

    pooled = [x for r in results for x in r["samples"]]
    p99s = [percentile(r["samples"], 99) for r in results]
    cpu = [100 * r["gui"] / r["window"] for r in results]
    p99 = percentile(pooled, 99)
    print()
    print("eight downloads at once, %d MiB each, %d runs of the program (busy window: all eight open)" % (
        file_mib, runs))
    print("GUI event-loop lateness of a 5 ms timer, all runs pooled (n=%d):" % len(pooled))
    print("  median %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms" % (
        statistics.median(pooled), percentile(pooled, 95), p99, max(pooled)))
    print("  p99 per run: min %.2f  median %.2f  max %.2f ms" % (min(p99s), statistics.median(p99s), max(p99s)))
    print("GUI thread CPU, %% of one core: median %.2f %%  min %.2f %%  max %.2f %%" % (
        statistics.median(cpu), min(cpu), max(cpu)))
    print("target: lateness p99 <= %.0f ms -> %s" % (LATENCY_TARGET_MS, "met" if p99 <= LATENCY_TARGET_MS else "NOT met"))
    print("target: GUI thread CPU <= %.0f %% -> %s" % (
        CPU_TARGET_PERCENT, "met" if statistics.median(cpu) <= CPU_TARGET_PERCENT else "NOT met"))


if __name__ == "__main__":
    main()
