; The Windows installer: a per-user install that needs no administrator,
; under %LOCALAPPDATA%\Programs\Zarvo Desktop, with a Start-menu shortcut and
; an uninstaller that Windows lists under Apps. /S installs and uninstalls
; without a question. The user's settings (HKCU\Software\Zarvo Desktop) stay
; unless the uninstaller is asked to remove them.
;
;   makensis -DVERSION=1.23 -DPROGRAM=path\ZarvoDesktop.exe -DOUTFILE=setup.exe installer.nsi
; scripts/package passes these.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | PROGRAM | OUTFILE
    !error "VERSION, PROGRAM and OUTFILE must be defined"
!endif

!define PRODUCT "Zarvo Desktop"
!define EXE "ZarvoDesktop.exe"
!define UNINSTALLER "Uninstall.exe"
!define PUBLISHER "Zarvo Desktop"
!define HOMEPAGE "https://zarvo-desktop.example.org/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SETTINGS_KEY "Software\${PRODUCT}"
; The program's main dialog: the system dialog class and the product's title.
!define MAIN_CLASS "#32770"
; How long a running program gets to close (its window still shown, or
; already gone), then to end once forced, in half seconds.
!define CLOSE_TRIES 20
!define GONE_TRIES 4
!define KILL_TRIES 10
!define ENDSESSION_CLOSEAPP 0x00000001

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Freeware"

!define MUI_ICON "..\icons\icon-128.ico"
!define MUI_UNICON "..\icons\icon-128.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_COMPONENTSPAGE_TEXT_TOP "The program, its Start-menu shortcut and its start at login are removed. Tick Settings to remove your folder list and settings as well."

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Ends a running copy and frees the installed program's file, the way
; Windows' Restart Manager asks a program to give up its files: the end of the
; session with ENDSESSION_CLOSEAPP, which stops a running change and puts back
; the wallpaper the program found without a question; then the close box's
; message, which ends a copy that had no change running. A copy that still
; holds the file after that (a question nobody answers, a process that outlived
; its window) is ended by force; the user is asked to close it only when even
; that fails.
!macro END_PROGRAM un
Function ${un}EndProgram
    FindWindow $0 "${MAIN_CLASS}" "${PRODUCT}"
    ${If} $0 != 0
        DetailPrint "Closing ${PRODUCT}"
        SendMessage $0 ${WM_QUERYENDSESSION} 0 ${ENDSESSION_CLOSEAPP} /TIMEOUT=5000
        SendMessage $0 ${WM_ENDSESSION} 1 ${ENDSESSION_CLOSEAPP} /TIMEOUT=5000
        FindWindow $0 "${MAIN_CLASS}" "${PRODUCT}"
        ${If} $0 != 0
            SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
        ${EndIf}
    ${EndIf}
    StrCpy $1 0 ; half seconds waited
    StrCpy $3 0 ; ended by force
    ${Do}
        Delete "$INSTDIR\${EXE}"
        ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
            Return
        ${EndIf}
        Sleep 500
        IntOp $1 $1 + 1
        ${If} $3 == 0
            ; A process whose window is gone has nothing left to say.
            FindWindow $0 "${MAIN_CLASS}" "${PRODUCT}"
            StrCpy $4 ${CLOSE_TRIES}
            ${IfThen} $0 == 0 ${|} StrCpy $4 ${GONE_TRIES} ${|}
            ${If} $1 >= $4
                DetailPrint "Ending ${PRODUCT}"
                nsExec::Exec 'taskkill /F /IM "${EXE}"'
                Pop $2
                StrCpy $3 1
                StrCpy $1 0
            ${EndIf}
        ${ElseIf} $1 >= ${KILL_TRIES}
            ${IfThen} ${Silent} ${|} Return ${|}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is still running. Close it, then press Retry." IDRETRY retry
            Abort
            retry:
            StrCpy $3 0
            StrCpy $1 0
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro END_PROGRAM ""
!insertmacro END_PROGRAM "un."

Section "${PRODUCT}" SecProgram
    SectionIn RO
    SetShellVarContext current
    Call EndProgram
    SetOutPath "$INSTDIR"
    File "/oname=${EXE}" "${PROGRAM}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.${PRODUCT}" SecUnProgram
    SectionIn RO
    SetShellVarContext current
    Call un.EndProgram
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    ; The start at login goes only when it starts this copy ("PATH" /s or -s,
    ; in any letter case, as the program writes and reads it).
    ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT}"
    ${If} $0 == '"$INSTDIR\${EXE}" /s'
    ${OrIf} $0 == '"$INSTDIR\${EXE}" -s'
        DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
    ${EndIf}
SectionEnd

; Not ticked unless the user ticks it: a silent uninstall keeps the settings.
Section /o "un.Settings" SecUnSettings
    DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecUnProgram} "The program, its shortcut and its start at login."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecUnSettings} "Your folder list and settings."
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END
