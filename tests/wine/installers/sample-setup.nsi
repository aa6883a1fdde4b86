; A tiny per-user installer for the Wine end-to-end run: the launcher starts it with /S,
; waits for its exit code and then finds it among the installed programs.
;
;   makensis -V2 -DVERSION=1.0 -DOUTFILE=/abs/path/sample-setup-1.0.exe sample-setup.nsi
;   makensis -V2 -DVERSION=1.0 -DEXIT_CODE=1603 -DOUTFILE=/abs/path/sample-fail.exe sample-setup.nsi
;
; makensis changes into this script's folder before it reads OutFile, so a relative
; OUTFILE lands beside the script, not in the caller's folder: pass an absolute path.
; With EXIT_CODE the installer changes nothing and ends with that code, which is what a
; failing or cancelled installer looks like to the program that started it.

Unicode true
; A 64-bit installer: the test prefix is a 64-bit Wine without its 32-bit half, where the
; usual x86 stub cannot start at all ("Application could not be started").
!ifndef TARGET
  !define TARGET amd64-unicode
!endif
Target ${TARGET}
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is required, e.g. -DVERSION=1.0"
!endif
!ifndef OUTFILE
  !define OUTFILE "launcher-sample-setup-${VERSION}.exe"
!endif

; -DPRODUCT and -DKEY make another program of the same kind (its own name and key).
!ifndef PRODUCT
  !define PRODUCT "Launcher Sample"
!endif
!ifndef KEY
  !define KEY "LauncherSample"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\${KEY}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page instfiles
UninstPage instfiles

Function .onInit
  ; Per-user: $LOCALAPPDATA and HKCU of whoever runs it, no elevation.
  SetShellVarContext current
!ifdef EXIT_CODE
  ; Quit from .onInit ends before any page or section runs; the error level set just
  ; before it becomes the process exit code (Abort here would give the same, but Quit
  ; says what is meant).
  SetErrorLevel ${EXIT_CODE}
  Quit
!endif
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  ; The file the launcher can look at to see which version landed.
  FileOpen $0 "$INSTDIR\version.txt" w
  FileWrite $0 "${VERSION}$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Written on every run, so installing 2.0 over 1.0 replaces DisplayVersion.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Launcher Tests"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\version.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
