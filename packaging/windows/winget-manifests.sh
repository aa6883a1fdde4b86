#!/usr/bin/env bash
# Writes the Windows package manager's manifests (schema 1.6.0, multi-file form) of one
# release of the launcher's installer, in the layout of the community repository:
#   <out>/manifests/<l>/<Publisher>/<Name>/<version>/<id>.yaml               version
#   <out>/manifests/<l>/<Publisher>/<Name>/<version>/<id>.installer.yaml     installer
#   <out>/manifests/<l>/<Publisher>/<Name>/<version>/<id>.locale.zh-CN.yaml  default locale
# The installer is the per-user NSIS setup (packaging/windows/installer.nsi): nullsoft,
# user scope, /S, and the name of its uninstall key as product code.
#
# Usage: packaging/windows/winget-manifests.sh VERSION SETUP_FILE OUT_DIR
# Environment: LAUNCHER_RELEASE_URL     the address the setup is published under (the file's
#                                       name is appended); default https://downloads.example.org
#              LAUNCHER_WINGET_ID       the package id (Publisher.Name); default
#                                       SoftwareLauncher.Launcher
#              PUBLISHER, DISPLAY_NAME  as the installer shows them
set -euo pipefail
[ $# -eq 3 ] || {
    echo "usage: $0 VERSION SETUP_FILE OUT_DIR" >&2
    exit 2
}
VERSION=$1
SETUP=$2
OUT=$3
BASE=${LAUNCHER_RELEASE_URL:-https://downloads.example.org}
ID=${LAUNCHER_WINGET_ID:-SoftwareLauncher.Launcher}
PUBLISHER=${PUBLISHER:-软件助手}
DISPLAY_NAME=${DISPLAY_NAME:-软件助手}
# The installer's uninstall key (APP_KEY in installer.nsi).
PRODUCT_CODE=launcher
SCHEMA=1.6.0

case "$ID" in
*.*) ;;
*)
    echo "winget-manifests: the package id $ID is not Publisher.Name" >&2
    exit 2
    ;;
esac
[ -f "$SETUP" ] || {
    echo "winget-manifests: no file $SETUP" >&2
    exit 1
}
SHA256=$(sha256sum "$SETUP" | cut -d' ' -f1 | tr 'a-f' 'A-F')
LETTER=$(printf '%s' "${ID:0:1}" | tr 'A-Z' 'a-z')
DIR=$OUT/manifests/$LETTER/${ID//.//}/$VERSION
mkdir -p "$DIR"
# Values are quoted for YAML; none of ours holds a single quote.
q() { printf "'%s'" "$1"; }

cat >"$DIR/$ID.yaml" <<YAML
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.version.$SCHEMA.schema.json
PackageIdentifier: $ID
PackageVersion: $(q "$VERSION")
DefaultLocale: zh-CN
ManifestType: version
ManifestVersion: $SCHEMA
YAML

cat >"$DIR/$ID.installer.yaml" <<YAML
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.installer.$SCHEMA.schema.json
PackageIdentifier: $ID
PackageVersion: $(q "$VERSION")
InstallerType: nullsoft
Scope: user
InstallModes:
- interactive
- silent
InstallerSwitches:
  Silent: /S
  SilentWithProgress: /S
UpgradeBehavior: install
ProductCode: $(q "$PRODUCT_CODE")
Installers:
- Architecture: x64
  InstallerUrl: $(q "$BASE/$(basename "$SETUP")")
  InstallerSha256: $SHA256
ManifestType: installer
ManifestVersion: $SCHEMA
YAML

cat >"$DIR/$ID.locale.zh-CN.yaml" <<YAML
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.defaultLocale.$SCHEMA.schema.json
PackageIdentifier: $ID
PackageVersion: $(q "$VERSION")
PackageLocale: zh-CN
Publisher: $(q "$PUBLISHER")
PackageName: $(q "$DISPLAY_NAME")
License: $(q "见软件官网")
ShortDescription: $(q "在一个窗口中下载常用软件的安装程序，并校验其 SHA-256")
ManifestType: defaultLocale
ManifestVersion: $SCHEMA
YAML
echo "$DIR"
