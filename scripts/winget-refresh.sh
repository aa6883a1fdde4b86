#!/usr/bin/env bash
# Refreshes the built-in catalogue records from a checkout of the Windows package
# manager's community manifests (https://github.com/microsoft/winget-pkgs):
#   1. for every entry of config/winget/map.toml, the newest version the map allows (or
#      the pinned one) is chosen in the checkout, and its version and installer manifests
#      replace the snapshot in config/winget/manifests/;
#   2. config/catalogue-packages.json is imported again from that snapshot.
# Review the difference (git diff config/) and commit it; the build takes the records.
#
# Usage: scripts/winget-refresh.sh CHECKOUT [build-dir]    (default build-dir: build/default)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CHECKOUT=${1:?usage: scripts/winget-refresh.sh CHECKOUT [build-dir]}
BUILD=${2:-$ROOT/build/default}
[ -d "$CHECKOUT/manifests" ] || {
    echo "winget-refresh: $CHECKOUT has no manifests folder" >&2
    exit 2
}
cmake --build "$BUILD" --target launcher-publish
PUBLISH=$BUILD/bin/launcher-publish
MAP=$ROOT/config/winget/map.toml
SNAPSHOT=$ROOT/config/winget/manifests
NEW=$(mktemp -d)
trap 'rm -rf "$NEW"' EXIT

# Every entry must resolve: an entry the checkout cannot give stops the refresh here,
# named with its reason, and the snapshot stays as it was.
"$PUBLISH" import-winget --manifests "$CHECKOUT/manifests" --map "$MAP" --snapshot "$NEW" --out "$NEW/entries.json"
rm -rf "$SNAPSHOT"
mkdir -p "$SNAPSHOT"
for letter in "$NEW"/*/; do
    [ "$(basename "$letter")" = "entries.json" ] || cp -r "$letter" "$SNAPSHOT/"
done
"$PUBLISH" import-winget --manifests "$SNAPSHOT" --map "$MAP" --out "$ROOT/config/catalogue-packages.json"
echo "winget-refresh: config/winget/manifests and config/catalogue-packages.json refreshed"
