; The per-user installer of the Windows program (NSIS 3, Unicode). Built by
; scripts/windows-package.sh, which passes:
;   VERSION DISPLAY_NAME PUBLISHER ICON SOURCE_DIR OUT_FILE UNINSTALL_LIST INSTALLED_MARKER
; It needs no administrator rights: the program goes to %LOCALAPPDATA%\Programs\launcher,
; a folder the user owns.
; The uninstaller removes exactly the files this installer put there (UNINSTALL_LIST), the
; files the program's update leaves there, its shortcuts and its registry key; what the
; program wrote for the user (downloads, settings, files beside the program) stays.
;
; Over an installed copy (by hand, or started by the program's update) it waits for a
; running copy to end, runs the installed version's uninstaller in place first, so no file
; the new version no longer ships stays behind, and then installs. The program's update
; downloads this setup into the program's folder and starts it with
;   /S /UPDATE /PID=<the program's process id>
; it then waits for that process to end, installs into the folder it was started from and
; starts the program again.

; The program is 64-bit only, and so is its installer (it then runs where no 32-bit
; subsystem is installed, such as a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define APP_KEY "launcher"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_KEY}"

Name "${DISPLAY_NAME}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_KEY}"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${DISPLAY_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${DISPLAY_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${DISPLAY_NAME} ${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

Var Update      ; 1: started by the program's update
Var HadDesktop  ; 1: an update finds the desktop shortcut (it keeps it only then)

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\launcher.exe"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString DesktopShortcut ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString DesktopShortcut ${LANG_ENGLISH} "Desktop shortcut"
LangString ProgramRunning ${LANG_SIMPCHINESE} "${DISPLAY_NAME}正在运行。请关闭它，然后点“重试”。"
LangString ProgramRunning ${LANG_ENGLISH} "${DISPLAY_NAME} is running. Close it, then press Retry."

Function .onInit
    StrCpy $Update 0
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/UPDATE" $R1
    ${IfNot} ${Errors}
        StrCpy $Update 1
        ; The update put this setup into the program's folder.
        StrCpy $INSTDIR $EXEDIR
    ${EndIf}
    ; The program that started this setup ends right after: wait for it (at most a minute;
    ; WaitForProgram then still checks the program's file).
    ClearErrors
    ${GetOptions} $R0 "/PID=" $R1
    ${IfNot} ${Errors}
        IntOp $R1 $R1 + 0
        System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i R1) p .R2'
        ${If} $R2 P<> 0
            System::Call 'kernel32::WaitForSingleObject(p R2, i 60000) i'
            System::Call 'kernel32::CloseHandle(p R2)'
        ${EndIf}
    ${EndIf}
    StrCpy $HadDesktop 0
    ${If} ${FileExists} "$DESKTOP\${DISPLAY_NAME}.lnk"
        StrCpy $HadDesktop 1
    ${EndIf}
FunctionEnd

; Waits until no running copy holds launcher.exe (a running program's file cannot be opened
; for writing); after a minute asks, or in a silent install gives up with error level 5
; before anything was changed.
Function WaitForProgram
    StrCpy $R2 0
    ${DoWhile} ${FileExists} "$INSTDIR\launcher.exe"
        ClearErrors
        FileOpen $R3 "$INSTDIR\launcher.exe" a
        ${IfNot} ${Errors}
            FileClose $R3
            ${Break}
        ${EndIf}
        IntOp $R2 $R2 + 1
        ${If} $R2 >= 120
            ${If} ${Silent}
                SetErrorLevel 5
                Quit
            ${EndIf}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" IDRETRY +2
            Quit
            StrCpy $R2 0
        ${EndIf}
        Sleep 500
    ${Loop}
FunctionEnd

Function .onInstSuccess
    ${If} $Update == 1
        Exec '"$INSTDIR\launcher.exe"'
    ${EndIf}
FunctionEnd

Section "!${DISPLAY_NAME}" SecProgram
    SectionIn RO
    Call WaitForProgram
    ; The installed version takes away its own files first; the user's stay. Only this
    ; program's uninstaller: the folder holds the marker, or the programs list names it as ours.
    StrCpy $R6 0
    ${If} ${FileExists} "$INSTDIR\${INSTALLED_MARKER}"
        StrCpy $R6 1
    ${EndIf}
    ReadRegStr $R5 HKCU "${UNINST_KEY}" "InstallLocation"
    ${If} $R5 == $INSTDIR
        StrCpy $R6 1
    ${EndIf}
    ${If} $R6 == 1
    ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
        ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    ${EndIf}
    SetOutPath "$INSTDIR"
    File /r "${SOURCE_DIR}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; Tells the program that its installer put it here, so that it updates through a setup.
    FileOpen $0 "$INSTDIR\${INSTALLED_MARKER}" w
    FileWrite $0 "${VERSION}$\r$\n"
    FileClose $0
    CreateShortcut "$SMPROGRAMS\${DISPLAY_NAME}.lnk" "$INSTDIR\launcher.exe" "" "$INSTDIR\launcher.exe" 0

    ; Windows' programs list (per user).
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${DISPLAY_NAME}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\launcher.exe,0"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(DesktopShortcut)" SecDesktop
    ; An update keeps the desktop as the user left it.
    ${If} $Update == 1
    ${AndIf} $HadDesktop == 0
        Return
    ${EndIf}
    CreateShortcut "$DESKTOP\${DISPLAY_NAME}.lnk" "$INSTDIR\launcher.exe" "" "$INSTDIR\launcher.exe" 0
SectionEnd

Section "Uninstall"
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\${INSTALLED_MARKER}"
    ; What the program's update writes beside it: the kept version, the downloaded setup or
    ; zip with their partial data, the unpacked zip, and the program file alone with its script.
    Delete "$INSTDIR\update-version.txt"
    Delete "$INSTDIR\launcher-update-setup.exe"
    Delete "$INSTDIR\launcher-update-setup.exe.part"
    Delete "$INSTDIR\launcher-update-setup.exe.part.state"
    Delete "$INSTDIR\launcher-update.zip"
    Delete "$INSTDIR\launcher-update.zip.part"
    Delete "$INSTDIR\launcher-update.zip.part.state"
    RMDir /r "$INSTDIR\update.new"
    RMDir /r "$INSTDIR\update.old"
    Delete "$INSTDIR\QPLXMD5.exe.tmp"
    Delete "$INSTDIR\QPLXMD5.exe.tmp.part"
    Delete "$INSTDIR\QPLXMD5.exe.tmp.part.state"
    Delete "$INSTDIR\5update.bat"
    Delete "$INSTDIR\已更新_launcher.exe"
    ; Not /r: a folder still holding the user's files stays with them.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${DISPLAY_NAME}.lnk"
    Delete "$DESKTOP\${DISPLAY_NAME}.lnk"
    DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
