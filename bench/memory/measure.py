"""Memory of the real program (Release) over a session: the peak of its start-up, then
rounds of showing all 13 catalogue pages and opening and closing every tool window
(16 picture viewers, card maker, meme maker, video page, video-parse), driven inside
the program (LAUNCHER_BENCH_MEMORY_ROUNDS: the same button clicks and window closes a
user gives, without the X input path), on a private Xvfb with openbox. The picture
services are a local HTTPS server, so nothing leaves the machine."""
import http.server
import os
import shutil
import ssl
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

START_TARGET = 1.5


def png(width, height):
    """A gradient picture, compressed like a photo would not be but decoded to the same size."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(((x * 255) // width, (y * 255) // height, ((x ^ y) & 0xFF)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def picture_server(cert_dir, picture):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(picture)))
            self.end_headers()
            self.wfile.write(picture)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(cert_dir, "server.pem"), os.path.join(cert_dir, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# The tool window that shows a web page; the others are plain widgets.
VIDEO_WINDOW = "未完成可下载"


def free_display():
    for n in range(140, 240):
        if not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise SystemExit("no free X display number")


def one_run(binary, env, config, rounds):
    run_env = dict(env, LAUNCHER_BENCH_MEMORY_ROUNDS=str(rounds))
    return read_marks([binary, "--config", config], run_env, "round-%d" % rounds)


def read_marks(command, run_env, last):
    program = subprocess.Popen(command, env=run_env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    marks = {}
    try:
        for line in program.stdout:
            fields = line.split()
            if len(fields) >= 2 and fields[0] == "memory":
                if fields[1] == "failed":
                    raise SystemExit("memory round failed: " + line.strip())
                if fields[1] == "done":
                    break
                values = dict(p.split("=") for p in fields[2:])
                marks[fields[1]] = (int(values["rss_kib"]) / 1024.0, int(values["hwm_kib"]) / 1024.0,
                                    int(values.get("anon_kib", -1)) / 1024.0)
                if not fields[1].startswith("after-"):
                    print("  %-11s RSS %7.1f MiB  peak %7.1f MiB  anonymous %7.1f MiB" % (
                        (fields[1],) + marks[fields[1]]), flush=True)
        program.wait(timeout=30)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    if "first-paint" not in marks or last not in marks:
        raise SystemExit("the program ended before the last round (status %s)" % program.returncode)
    return marks


def slope(xs, ys):
    mx, my = statistics.mean(xs), statistics.mean(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else 0.0


def main():
    binary, cert_dir, rounds, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    web_floor = sys.argv[5] if len(sys.argv) > 5 and os.path.exists(sys.argv[5]) else None
    minimal = sys.argv[6] if len(sys.argv) > 6 and os.path.exists(sys.argv[6]) else None
    work = tempfile.mkdtemp(prefix="launcher-bench-memory-")
    server = picture_server(cert_dir, png(800, 600))
    host = "127.0.0.1:%d" % server.server_address[1]
    config = os.path.join(work, "launcher.toml")
    with open(config, "w", encoding="utf-8") as f:
        f.write('[general]\ndownload_folder = "%s"\n' % os.path.join(work, "downloads"))
        f.write('[http]\nca_file = "%s"\n' % os.path.join(cert_dir, "ca.pem"))
        f.write('[api]\nhost_a = "%s"\nhost_b = "%s"\n' % (host, host))
    display = free_display()
    home = os.path.join(work, "home")
    os.makedirs(home)
    # Music stays off: no songs configured, no switch file beside the program.
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), QTWEBENGINE_DISABLE_SANDBOX="1")
    env.pop("QT_QPA_PLATFORM", None)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    all_runs = []
    try:
        for run in range(1, runs + 1):
            print("run %d of %d:" % (run, runs), flush=True)
            all_runs.append(one_run(binary, env, config, rounds))
        floors = []
        minimal_peaks = []
        if web_floor and minimal:
            for run in range(3):
                proc = subprocess.Popen([minimal], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                _, _, usage = os.wait4(proc.pid, 0)
                minimal_peaks.append(usage.ru_maxrss / 1024.0)
            # The same display and window manager: what showing one page once costs any Qt window.
            for run in range(max(3, runs)):
                floors.append(read_marks([web_floor], env, "after-web"))
    finally:
        wm.terminate()
        xvfb.terminate()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    def med(key, i):
        return statistics.median(m[key][i] for m in all_runs)

    print()
    print("memory over %d rounds (13 pages, 20 tool windows opened and closed each), %d run(s), medians:" % (
        rounds, runs))
    print("  %-11s %10s %10s %12s" % ("", "RSS MiB", "peak MiB", "RSS change"))
    previous = None
    for key in ["first-paint", "start"] + ["round-%d" % r for r in range(1, rounds + 1)]:
        rss = med(key, 0)
        change = "" if previous is None else "%+10.2f" % (rss - previous)
        print("  %-11s %10.1f %10.1f %12s" % (key, rss, med(key, 1), change))
        previous = rss
    print("  (first-paint: the main window's first paint; start: 1.5 s later, the other pages built while idle)")
    print("round 1, RSS after each window closed (run 1):")
    previous = all_runs[0]["start"][0]
    for key, (rss, peak, anon) in all_runs[0].items():
        if key.startswith("after-"):
            print("  %-22s RSS %7.1f MiB (%+7.1f)  peak %7.1f MiB  anonymous %7.1f MiB" % (
                key[6:], rss, rss - previous, peak, anon))
            previous = rss
    start_peak = med("first-paint", 1)
    ratio = med("round-1", 1) / start_peak
    print("start-up peak %.1f MiB; peak after round 1 %.1f MiB: %.2fx (target <= %.1fx) -> %s" % (
        start_peak, med("round-1", 1), ratio, START_TARGET, "met" if ratio <= START_TARGET else "NOT met"))
    print("RSS after round 1 (every window closed) %.1f MiB: %.2fx the start-up peak; of it anonymous (heap, "
          "not shared with other programs) %.1f MiB, %.1f MiB at the first paint" % (
              med("round-1", 0), med("round-1", 0) / start_peak, med("round-1", 2), med("first-paint", 2)))
    # Per run, the marks after each tool window but the video page, in the order they closed.
    before_video = [[v for k, v in m.items() if k.startswith("after-") and k != "after-" + VIDEO_WINDOW]
                    for m in all_runs]
    if all(before_video):
        rss_before = statistics.median(v[-1][0] for v in before_video)
        peak_before = statistics.median(max(x[1] for x in v) for v in before_video)
        print("before the video page (every other tool window opened and closed): RSS %.1f MiB, %.2fx the "
              "start-up peak; peak %.1f MiB, %.2fx" % (rss_before, rss_before / start_peak, peak_before,
                                                       peak_before / start_peak))
    if floors and minimal_peaks:
        m_peak = statistics.median(minimal_peaks)
        f_peak = statistics.median(f["after-web"][1] for f in floors)
        f_rss = statistics.median(f["after-web"][0] for f in floors)
        f_anon = statistics.median(f["after-web"][2] for f in floors) - statistics.median(
            f["first-paint"][2] for f in floors)
        cost = f_peak - m_peak
        print("web engine floor: an empty Qt window peaks at %.1f MiB; the same window linked with the web "
              "engine, showing one small page once: peak %.1f MiB (runs %s), RSS after the page closed %.1f MiB" % (
                  m_peak, f_peak, " ".join("%.1f" % f["after-web"][1] for f in floors), f_rss))
        print("  one web page costs a Qt program %.1f MiB of peak; added to the launcher's start-up peak: %.2fx, "
              "the least any program with an in-process web view can reach" % (cost, (start_peak + cost) / start_peak))
        print("  after the page closed it keeps %.1f MiB resident, %.2fx the launcher's start-up peak when added; "
              "%.1f MiB of it anonymous" % (f_rss - m_peak, (start_peak + f_rss - m_peak) / start_peak, f_anon))
    if rounds >= 3:
        xs = list(range(2, rounds + 1))
        per_run = [slope(xs, [m["round-%d" % r][0] for r in xs]) for m in all_runs]
        first_last = [(m["round-%d" % rounds][0] - m["round-2"][0]) / (rounds - 2) for m in all_runs]
        print("RSS growth per round over rounds 2..%d: fitted %.2f MiB/round (runs: %s), "
              "(last - round 2) / %d = %.2f MiB/round" % (
                  rounds, statistics.median(per_run), " ".join("%.2f" % s for s in per_run), rounds - 2,
                  statistics.median(first_last)))
        print("peak growth rounds 2..%d: %.1f MiB" % (rounds, med("round-%d" % rounds, 1) - med("round-2", 1)))


if __name__ == "__main__":
    main()
