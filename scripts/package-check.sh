#!/usr/bin/env bash
# Builds the Debian package and proves it on this machine: installs it with apt from the
# file (so its dependencies resolve), checks what it put where, validates the desktop
# entry and the AppStream data, lists lintian's findings, starts the installed program
# from another folder under Xvfb (a screenshot, and a run that reads the music switch
# from the user's data folder and loads the web module from the library folder), then
# removes the package, also when a check fails. Needs root (or sudo) for apt.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if dpkg-query -W -f='${Status}' launcher 2>/dev/null | grep -q "install ok installed"; then
    echo "package-check: a launcher package is installed already; remove it first" >&2
    exit 1
fi

DEB=$(scripts/package.sh | tail -n 1)
echo "package-check: built $DEB ($(du -h "$DEB" | cut -f1), $(stat -c %s "$DEB") bytes)"

WORK=$(mktemp -d)
SERVER_PID=""
APP_PID=""
cleanup() {
    rc=$?
    [ -n "$APP_PID" ] && kill -TERM -- "-$APP_PID" 2>/dev/null || true
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
    if dpkg-query -W -f='${Status}' launcher 2>/dev/null | grep -q "install ok"; then
        echo "package-check: removing the package"
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -q launcher >/dev/null || rc=1
    fi
    rm -rf "$WORK"
    exit $rc
}
trap cleanup EXIT

echo "== package contents"
dpkg-deb --info "$DEB" | sed -n '/Package:/,$p'
dpkg-deb --contents "$DEB" | awk '{print $1, $3, $6}'

echo "== lintian (findings are listed, they do not fail the check)"
lintian --no-tag-display-limit --display-info "$DEB" || true

echo "== install with apt"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "$(realpath "$DEB")"

MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
MODULES=/usr/lib/$MULTIARCH/launcher
for f in /usr/bin/launcher /usr/bin/launcher-get; do
    test -x "$f" || { echo "package-check: $f missing" >&2; exit 1; }
done
for m in launcher_net launcher_sound launcher_web; do
    test -f "$MODULES/$m.so" || { echo "package-check: module $MODULES/$m.so missing" >&2; exit 1; }
done
test -f "$MODULES/packaged"

echo "== the program's id names its desktop entry, AppStream data and icons"
mapfile -t ENTRIES < <(dpkg -L launcher | grep '^/usr/share/applications/[^/]*\.desktop$')
if [ "${#ENTRIES[@]}" -ne 1 ]; then
    echo "package-check: expected one desktop entry, found: ${ENTRIES[*]:-none}" >&2
    exit 1
fi
APP_ID=$(basename "${ENTRIES[0]}" .desktop)
echo "package-check: id $APP_ID"
# Reverse DNS: a lower-case domain, reversed, then the program's name.
if ! [[ "$APP_ID" =~ ^[a-z][a-z0-9]*(\.[a-z_][a-z0-9_]*)+\.[A-Za-z_][A-Za-z0-9_]*$ ]]; then
    echo "package-check: $APP_ID is no reverse-DNS id" >&2
    exit 1
fi
DESKTOP=/usr/share/applications/$APP_ID.desktop
METAINFO=/usr/share/metainfo/$APP_ID.metainfo.xml
test -f "$METAINFO"
test -f "/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"
for size in 16 22 24 32 48 64 128 256; do
    test -f "/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
done
grep -qx "Icon=$APP_ID" "$DESKTOP" || { echo "package-check: $DESKTOP names another icon" >&2; exit 1; }
python3 - "$METAINFO" "$APP_ID" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
app_id = sys.argv[2]
assert root.findtext("id") == app_id, f"component id {root.findtext('id')!r} is not {app_id!r}"
launchables = [l.text for l in root.findall("launchable") if l.get("type") == "desktop-id"]
assert launchables == [app_id + ".desktop"], f"launchable {launchables} is not {app_id}.desktop"
PY

echo "== command lines without a display"
# --help and --version answer on standard output with status 0, a wrong option on
# standard error with status 2, with no display and no Qt platform named.
for program in launcher launcher-get; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$program" --help 2>"$WORK/err")
    grep -q "^usage: $program " <<<"$out" && ! [ -s "$WORK/err" ] || {
        echo "package-check: $program --help" >&2; cat "$WORK/err" >&2; exit 1; }
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$program" --version 2>"$WORK/err")
    [ "$out" = "$program $(dpkg-query -W -f='${Version}' launcher)" ] && ! [ -s "$WORK/err" ] || {
        echo "package-check: $program --version said '$out'" >&2; cat "$WORK/err" >&2; exit 1; }
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$program" --no-such-option \
        >"$WORK/out" 2>"$WORK/err" || rc=$?
    [ "$rc" -eq 2 ] && [ -s "$WORK/err" ] && ! [ -s "$WORK/out" ] || {
        echo "package-check: $program --no-such-option ended with $rc" >&2; exit 1; }
done
man -w launcher >/dev/null && man -w launcher-get >/dev/null

echo "== desktop-file-validate"
desktop-file-validate "$DESKTOP"
echo "== appstreamcli validate --strict"
# Any finding above the pedantic level fails. No network: the screenshot's address is
# the publisher's, and the check must not depend on this machine's connection.
appstreamcli validate --strict --no-net --explain "$METAINFO"

# The installed program runs as a user would: from another folder, with a home of its own.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
export QTWEBENGINE_DISABLE_SANDBOX=1 no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost
mkdir -p "$HOME" "$WORK/elsewhere"
cd "$WORK/elsewhere"

echo "== screenshot of the installed program"
SHOT=$WORK/installed.png
xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/launcher --screenshot "$SHOT" >"$WORK/shot.log" 2>&1 || {
    cat "$WORK/shot.log"; exit 1; }
cat "$WORK/shot.log"
python3 - "$SHOT" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h, depth, ctype = struct.unpack(">IIBB", data[16:26])
assert (w, h) == (950, 650), f"screenshot is {w}x{h}, not the 950x650 main window"
# Decode the image and count distinct colours: a blank or black window has one or two.
idat = b"".join(data[i + 8:i + 8 + struct.unpack(">I", data[i:i + 4])[0]]
                for i in range(8, len(data)) if data[i + 4:i + 8] == b"IDAT")
raw = zlib.decompress(idat)
bpp = {2: 3, 6: 4}[ctype]
stride = w * bpp + 1
colours = {raw[r * stride + 1 + c * bpp:r * stride + 1 + c * bpp + 3]
           for r in range(0, h, 5) for c in range(0, w, 5)}
assert len(colours) > 20, f"only {len(colours)} colours: the window is blank"
print(f"package-check: screenshot {w}x{h}, {len(colours)} colours in a sample")
PY
if [ -n "${LAUNCHER_PACKAGE_SHOT:-}" ]; then cp "$SHOT" "$LAUNCHER_PACKAGE_SHOT"; fi
if ls /usr/bin | grep -qi 'music configuration'; then
    echo "package-check: the program wrote beside itself in /usr/bin" >&2
    exit 1
fi

echo "== music switch from the user's data folder; web module from the library folder"
# A song page on a local server: the installed program asks for it only when it read
# the switch "1" from the user's data folder and loaded its web module.
mkdir -p "$WORK/site" "$XDG_DATA_HOME/launcher"
echo "<html><body>song</body></html>" >"$WORK/site/song.html"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$WORK/site" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
printf '[Music configuration]\r\nconfiguration=1\r\n' >"$XDG_DATA_HOME/launcher/Music configuration.ini"
# Fourteen songs, all the local page, whichever is drawn.
SONG="\"http://127.0.0.1:$PORT/song.html\""
SONGS=$(printf "$SONG, %.0s" $(seq 1 13))$SONG
printf '[music]\nsongs = [%s]\n' "$SONGS" >"$WORK/music.toml"
# In a process group of its own, so that the program, Xvfb and the web helpers end together.
setsid xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/launcher --config "$WORK/music.toml" \
    >"$WORK/music.log" 2>&1 &
APP_PID=$!
for _ in $(seq 1 60); do
    grep -q 'GET /song.html' "$WORK/server.log" && break
    sleep 1
done
kill -TERM -- "-$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
if ! grep -q 'GET /song.html' "$WORK/server.log"; then
    echo "package-check: the installed program did not load the song page" >&2
    cat "$WORK/music.log" "$WORK/server.log" >&2
    exit 1
fi
if grep -q 'not loaded' "$WORK/music.log"; then
    echo "package-check: a module was not found" >&2
    cat "$WORK/music.log" >&2
    exit 1
fi
echo "package-check: the song page was requested (switch read from the data folder, web module loaded)"

cd "$ROOT"
echo "== end-to-end tests on the installed program"
if [ -x "$ROOT/build/default/bin/test_e2e" ]; then
    (cd "$ROOT/build/default" && LAUNCHER_E2E_BINARY=/usr/bin/launcher ctest -R '^test_e2e$' --output-on-failure)
else
    echo "package-check: build/default has no end-to-end tests; run scripts/test.sh first" >&2
    exit 1
fi

echo "package-check: all checks passed"
