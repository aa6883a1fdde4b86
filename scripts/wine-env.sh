# shellcheck shell=bash
# Sourced by the scripts that run the Windows program or its tests under Wine:
#   . scripts/wine-env.sh <folder>      sets the environment, WINEPREFIX=<folder>/prefix
#                                       (WINE_LANG=C.UTF-8 gives a non-Chinese Windows)
#   wine_prefix_ready                   makes the prefix once (about 10 s) and starts a
#                                       persistent wineserver (each wine call then ~0.1 s)
#   wine_stop                           ends that wineserver
# The prefix is a 64-bit Windows in a Chinese locale (code page 936 is its ANSI code page),
# with no Mono or Gecko prompts, no host browser, and the font names Windows programs ask
# for (微软雅黑, SimSun, ...) mapped to the machine's CJK face, so Chinese text draws.
# Wine's own output goes to files in <folder>: Wine misbehaves when it writes into pipes.

WINE_OUT=$(mkdir -p "$1" && cd "$1" && pwd)
export WINEPREFIX="$WINE_OUT/prefix"
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
export LANG=${WINE_LANG:-zh_CN.UTF-8} LC_ALL=${WINE_LANG:-zh_CN.UTF-8}
# Tests serve on 127.0.0.1; a proxy of the machine must not see them.
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost

# The CJK face the Windows font names are mapped to: Noto Sans CJK SC (fonts-noto-cjk), else
# WenQuanYi Micro Hei (fonts-wqy-microhei).
wine_cjk_face() {
    local families
    families=$(fc-list : family 2>/dev/null || true)
    if grep -q "Noto Sans CJK SC" <<<"$families"; then
        echo "Noto Sans CJK SC"
    elif grep -q "WenQuanYi Micro Hei" <<<"$families"; then
        echo "WenQuanYi Micro Hei"
    else
        echo "wine-env: no CJK font (install fonts-noto-cjk): Chinese text will not draw" >&2
        echo "Tahoma"
    fi
}

wine_prefix_ready() {
    mkdir -p "$WINEPREFIX"
    # Wine's server and services outlive this call: none of them may hold the caller's pipes.
    wineserver -p </dev/null >/dev/null 2>&1
    if [ ! -f "$WINEPREFIX/.launcher-ready" ]; then
        wineboot -i </dev/null >"$WINE_OUT/wineboot.log" 2>&1
        local face reg
        face=$(wine_cjk_face)
        reg="$WINE_OUT/fonts.reg"
        {
            printf 'REGEDIT4\r\n\r\n'
            printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
            for name in "微软雅黑" "Microsoft YaHei" "Microsoft YaHei UI" "宋体" "SimSun" "新宋体" "NSimSun" \
                "黑体" "SimHei" "MS Shell Dlg" "MS Shell Dlg 2"; do
                printf '"%s"="%s"\r\n' "$name" "$face"
            done
            printf '\r\n'
            # Without a window manager Wine waits two seconds for every managed window that
            # hides; unmanaged windows need no manager at all.
            printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
            # A program that crashes prints its backtrace and ends; no dialog waits for a click.
            printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
        } | iconv -f UTF-8 -t GBK >"$reg"
        wine regedit /S "$(winepath -w "$reg" </dev/null 2>/dev/null)" </dev/null >>"$WINE_OUT/wineboot.log" 2>&1
        touch "$WINEPREFIX/.launcher-ready"
    fi
}

wine_stop() {
    wineserver -k >/dev/null 2>&1 || true
}
