#!/usr/bin/env bash
# Proves the Windows packages under Wine on a virtual X display:
#   1. the portable folder, copied alone to a fresh place (no build folder, no prefix, no PATH
#      to anything else), starts: the main window appears and is drawn;
#   2. the installer runs silently (/S) without administrator rights, puts the program under
#      %LOCALAPPDATA%\Programs\launcher with Start-menu and desktop shortcuts and the programs-list
#      entry (DisplayName, DisplayVersion, Publisher, ...); the installed program starts;
#   3. the uninstaller (/S) removes the program, its shortcuts and its entry, and keeps the user's
#      files (a settings file beside the program, a download).
# The Windows user has a Chinese name, so all of it happens under a profile folder with
# Chinese characters. Screenshots of both starts are kept in <build>/wine-package/.
# Usage: scripts/wine-package-check.sh [build-dir]   (default: build/windows; run
#        scripts/windows-package.sh first)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/windows}" && pwd)
OUT=$BUILD/wine-package

if [ "${2:-}" != "--inner" ]; then
    # shellcheck disable=SC1091
    . "$BUILD/packaging/windows-package.env"
    for f in "$BUILD/dist/launcher-$VERSION-windows-x64.zip" "$BUILD/dist/launcher-$VERSION-setup.exe"; do
        [ -f "$f" ] || { echo "wine-package-check: $f missing (run scripts/windows-package.sh)" >&2; exit 1; }
    done
    rm -rf "$OUT/portable" "$OUT"/*.png
    mkdir -p "$OUT"
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$BUILD" --inner
fi

# shellcheck disable=SC1091
. "$BUILD/packaging/windows-package.env"
# shellcheck source=scripts/wine-env.sh
. "$ROOT/scripts/wine-env.sh" "$OUT"
# A fresh Windows user for every run: what the installer writes must come from this run. The
# user's name is Chinese, so the profile (desktop, Downloads, %LOCALAPPDATA%\Programs where the
# program is installed) lies under C:\users\张三.
rm -rf "$WINEPREFIX"
export USER=张三 LOGNAME=张三
trap wine_stop EXIT
wine_prefix_ready

fail() {
    echo "wine-package-check: FAIL: $*" >&2
    exit 1
}
pass() { echo "wine-package-check: ok: $*"; }

# Waits for the program's main window; prints its geometry (x y width height).
main_window() {
    local id
    for _ in $(seq 1 120); do
        id=$(xdotool search --onlyvisible --name '^软件助手$' 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then
            xdotool getwindowgeometry --shell "$id" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/{printf "%s ", $2}'
            return 0
        fi
        sleep 0.5
    done
    return 1
}

# The window's picture must hold the catalogue tiles' green (not an empty or black window).
drawn() {
    local shot=$1 x=$2 y=$3 w=$4 h=$5
    import -window root -crop "${w}x${h}+${x}+${y}" "$shot"
    local green
    green=$(convert "$shot" -fuzz 12% -fill white -opaque '#2cbf57' -fill black +opaque white \
        -format '%[fx:mean]' info:)
    awk -v g="$green" 'BEGIN { exit !(g > 0.05) }'
}

run_program() { # folder (Unix path), screenshot name
    local exe=$1/launcher.exe geometry
    [ -f "$exe" ] || fail "$exe missing"
    wine "$exe" >"$OUT/$2.out" 2>"$OUT/$2.err" &
    local pid=$!
    geometry=$(main_window) || fail "$2: no main window within 60 s (see $OUT/$2.err)"
    read -r x y w h <<<"$geometry"
    if [ "$w" != 950 ] || [ "$h" != 650 ]; then fail "$2: main window is ${w}x${h}, not 950x650"; fi
    sleep 2 # the first page's tiles are drawn after the first frame
    drawn "$OUT/$2.png" "$x" "$y" "$w" "$h" || fail "$2: the window shows no tiles ($OUT/$2.png)"
    pass "$2: main window ${w}x${h} at $x,$y, tiles drawn ($OUT/$2.png)"
    wine taskkill /f /im launcher.exe >/dev/null 2>&1 || true
    wait "$pid" 2>/dev/null || true
}

# 1. The portable folder, alone.
unzip -q "$BUILD/dist/launcher-$VERSION-windows-x64.zip" -d "$OUT/portable"
run_program "$OUT/portable/launcher-$VERSION-windows-x64" portable

# 2. The installer.
# A folder of the Windows user as a Unix path (cmd writes in the console's code page, 936).
user_folder() {
    winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r' | iconv -f GBK -t UTF-8)"
}
LOCAL=$(user_folder %LOCALAPPDATA%)
APPDATA_U=$(user_folder %APPDATA%)
DESKTOP_U=$(user_folder '%USERPROFILE%\Desktop')
INSTDIR=$LOCAL/Programs/launcher
[[ $INSTDIR == *张三* ]] || fail "the Wine user's profile is not the Chinese-named one ($INSTDIR)"
MENU_LINK="$APPDATA_U/Microsoft/Windows/Start Menu/Programs/$DISPLAY_NAME.lnk"
DESK_LINK="$DESKTOP_U/$DISPLAY_NAME.lnk"
KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\launcher'

wine "$BUILD/dist/launcher-$VERSION-setup.exe" /S >"$OUT/setup.out" 2>&1 || fail "the installer ended with $?"
[ -f "$INSTDIR/launcher.exe" ] || fail "no $INSTDIR/launcher.exe after the silent install"
[ -f "$INSTDIR/uninstall.exe" ] || fail "no uninstaller in $INSTDIR"
(cd "$OUT/portable/launcher-$VERSION-windows-x64" && find . -type f | sort) >"$OUT/portable.list"
(cd "$INSTDIR" && find . -type f ! -name uninstall.exe ! -name setup-installed.txt | sort) >"$OUT/installed.list"
diff -u "$OUT/portable.list" "$OUT/installed.list" || fail "the installed files differ from the portable folder"
[ -f "$MENU_LINK" ] || fail "no Start-menu shortcut $MENU_LINK"
[ -f "$DESK_LINK" ] || fail "no desktop shortcut $DESK_LINK"
wine reg query "$KEY" >"$OUT/uninstall-key.txt" 2>&1 || fail "no programs-list entry $KEY"
iconv -f GBK -t UTF-8 "$OUT/uninstall-key.txt" >"$OUT/uninstall-key.utf8.txt" 2>/dev/null || cp "$OUT/uninstall-key.txt" "$OUT/uninstall-key.utf8.txt"
for value in "DisplayName.*$DISPLAY_NAME" "DisplayVersion.*$VERSION" "Publisher.*$PUBLISHER" \
    'DisplayIcon.*launcher\.exe,0' 'UninstallString.*uninstall\.exe' 'EstimatedSize.*REG_DWORD.*0x[0-9a-f]' \
    'NoModify.*REG_DWORD.*0x1' 'NoRepair.*REG_DWORD.*0x1'; do
    grep -Eq "$value" "$OUT/uninstall-key.utf8.txt" || fail "programs-list entry lacks $value (see $OUT/uninstall-key.utf8.txt)"
done
pass "silent install into $INSTDIR with shortcuts and the programs-list entry"
run_program "$INSTDIR" installed

# The setup again, by hand, over the installed copy while it runs: it waits for the copy to end
# instead of failing on its locked files, then installs (the installed version's uninstaller
# takes its files away first), and the folder holds the package's files again.
wine "$INSTDIR/launcher.exe" >"$OUT/running.out" 2>"$OUT/running.err" &
running=$!
main_window >/dev/null || fail "the installed program did not start before the second setup"
wine "$BUILD/dist/launcher-$VERSION-setup.exe" /S >"$OUT/setup-again.out" 2>&1 &
again=$!
wine taskkill /f /im launcher.exe >/dev/null 2>&1 || true
wait "$running" 2>/dev/null || true
wait "$again" || fail "the second setup over the running copy ended with $?"
(cd "$INSTDIR" && find . -type f ! -name uninstall.exe ! -name setup-installed.txt | sort) >"$OUT/installed-again.list"
diff -u "$OUT/portable.list" "$OUT/installed-again.list" || fail "after the second setup the installed files differ from the package"
pass "a second setup over the running copy waited for it and installed"

# 3. The uninstaller. The user's files must stay: a settings file the program keeps beside
# itself and a finished download; the update's files must go.
echo "user setting" >"$INSTDIR/user-setting.ini"
# What the program's updates leave beside it is the program's, and goes with it: the kept
# version, a one-file update's renamed program, an unpacked zip.
echo 1.0.9 >"$INSTDIR/update-version.txt"
cp "$INSTDIR/launcher.exe" "$INSTDIR/已更新_launcher.exe"
mkdir -p "$INSTDIR/update.new/platforms" && echo x >"$INSTDIR/update.new/platforms/q.dll"
DOWNLOADS_U=$(user_folder '%USERPROFILE%\Downloads')
mkdir -p "$DOWNLOADS_U"
echo "a download" >"$DOWNLOADS_U/kept.bin"
wine "$INSTDIR/uninstall.exe" /S >"$OUT/uninstall.out" 2>&1 || fail "the uninstaller ended with $?"
# The uninstaller runs from a copy of itself in the temporary folder and returns at once.
for _ in $(seq 1 120); do
    [ -f "$INSTDIR/launcher.exe" ] || [ -f "$INSTDIR/uninstall.exe" ] || break
    sleep 0.5
done
left=$(cd "$INSTDIR" && find . -type f ! -name user-setting.ini | sort)
[ -z "$left" ] || fail "the uninstaller left program files: $left"
[ -f "$INSTDIR/user-setting.ini" ] || fail "the uninstaller removed the user's file beside the program"
[ -f "$DOWNLOADS_U/kept.bin" ] || fail "the uninstaller removed the user's download"
[ ! -e "$MENU_LINK" ] || fail "the Start-menu shortcut is still there"
[ ! -e "$DESK_LINK" ] || fail "the desktop shortcut is still there"
if wine reg query "$KEY" >/dev/null 2>&1; then fail "the programs-list entry is still there"; fi
pass "silent uninstall removed the program, shortcuts and entry, kept the user's files"
