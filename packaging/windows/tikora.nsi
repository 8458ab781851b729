; The Chinese installer of Tikora软件. Made by the build (target `installer`):
;   makensis -INPUTCHARSET UTF8 -DPROGRAM64=Tikora软件.exe -DPROGRAM32=Tikora软件-32.exe
;            -DICON=tikora.ico -DVERSION=1.0.0.31 -DOUTFILE=installer.exe tikora.nsi
; One installer for every Windows from 7 SP1 on: a 32-bit program itself, so that it runs
; everywhere, it installs the 64-bit clock on 64-bit Windows and the 32-bit one elsewhere,
; under Program Files, with a shortcut in the Start menu and on the desktop for every user and
; an uninstaller listed in Apps & Features. Installing over an installed copy replaces it, and
; a running clock is closed first (after asking; "/S" installs and uninstalls silently and
; closes it without asking).

Unicode true
Target x86-unicode
ManifestDPIAware true
; Windows tells its real version only to programs that name it.
ManifestSupportedOS all
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "WinVer.nsh"
!include "x64.nsh"

!define PRODUCT "Tikora软件"
!define PUBLISHER "Tikora 团队"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The class of the clock's main window, by which a running clock is found.
!define WINDOW_CLASS "TikoraForm1"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} 安装"
OutFile "${OUTFILE}"
; No InstallDir: .onInit picks the folder, after "/D=" has had its say.
BrandingText "${PUBLISHER}"
AllowSkipFiles off

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The installer runs elevated: the clock is started by the desktop's shell, as the user.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartClockAsUser
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

; Shortcuts and the uninstall entry are for every user of the machine; on 64-bit Windows the
; entry is in the 64-bit registry, beside the 64-bit program.
!macro UseMachineViews
  SetShellVarContext all
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${AtLeastWin7}
    Call RefuseOldWindows
  ${ElseIf} ${AtMostWin7}
  ${AndIfNot} ${AtLeastServicePack} 1
    Call RefuseOldWindows
  ${EndIf}
  !insertmacro UseMachineViews
  ${If} $INSTDIR == ""
    ; Where an earlier version went, else Program Files of the program's own kind.
    ReadRegStr $INSTDIR HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Function RefuseOldWindows
  MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} 需要 Windows 7 SP1 或更新的 Windows。$\r$\n这台电脑的 Windows 版本太旧，无法安装。" /SD IDOK
  SetErrorLevel 2
  Quit
FunctionEnd

Function un.onInit
  !insertmacro UseMachineViews
FunctionEnd

Function StartClockAsUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\${PRODUCT}.exe"'
FunctionEnd

; Stops with a message and exit code 2, having changed nothing more. (Abort in a section
; would end with code 0 after a silent run.)
!macro Fail message
  DetailPrint "${message}"
  MessageBox MB_OK|MB_ICONSTOP "${message}" /SD IDOK
  SetErrorLevel 2
  Quit
!macroend

; A running clock holds its program file: it is closed before the file is replaced or removed.
; It keeps nothing, so closing it loses nothing but the count on screen, which is why the user
; is asked first; silent mode closes it without asking, and as a last resort ends it. Sets $0
; to "ok", or to "running" when it is still there.
!macro DefineCloseRunningClock prefix
Function ${prefix}CloseRunningClock
  StrCpy $0 "ok"
  FindWindow $1 "${WINDOW_CLASS}"
  ${If} $1 == 0
    Return
  ${EndIf}
  ${IfNot} ${Silent}
    MessageBox MB_OKCANCEL|MB_ICONQUESTION "${PRODUCT} 正在运行。$\r$\n点击“确定”关闭它并继续，点击“取消”退出。" IDOK close
    StrCpy $0 "running"
    Return
  ${EndIf}
  close:
  ; Every window of the class, each asked to close as its close box would.
  StrCpy $1 0
  ${Do}
    FindWindow $1 "${WINDOW_CLASS}" "" 0 $1
    ${If} $1 == 0
      ${Break}
    ${EndIf}
    SendMessage $1 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${Loop}
  Call ${prefix}WaitForClockToEnd
  ${If} $2 == "ended"
    Return
  ${EndIf}
  ${If} ${Silent}
    nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM "${PRODUCT}.exe"'
    Pop $3
    Call ${prefix}WaitForClockToEnd
    ${If} $2 != "ended"
      StrCpy $0 "running"
    ${EndIf}
    Return
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "无法关闭正在运行的 ${PRODUCT}。$\r$\n请手动关闭它，然后点击“重试”；点击“取消”退出。" IDRETRY close
  StrCpy $0 "running"
FunctionEnd

; Up to five seconds until no clock window is left and its program file can be written; $2
; is then "ended", else "running".
Function ${prefix}WaitForClockToEnd
  ${For} $3 1 50
    FindWindow $1 "${WINDOW_CLASS}"
    ${If} $1 == 0
      ${IfNot} ${FileExists} "$INSTDIR\${PRODUCT}.exe"
        StrCpy $2 "ended"
        Return
      ${EndIf}
      ClearErrors
      FileOpen $4 "$INSTDIR\${PRODUCT}.exe" a
      ${IfNot} ${Errors}
        FileClose $4
        StrCpy $2 "ended"
        Return
      ${EndIf}
    ${EndIf}
    Sleep 100
  ${Next}
  StrCpy $2 "running"
FunctionEnd
!macroend
!insertmacro DefineCloseRunningClock ""
!insertmacro DefineCloseRunningClock "un."

Section "${PRODUCT}"
  SetOutPath "$INSTDIR"
  Call CloseRunningClock
  ${If} $0 != "ok"
    !insertmacro Fail "${PRODUCT} 仍在运行，没有安装新版本。"
  ${EndIf}

  ; The program of the machine's own kind.
  ClearErrors
  ${If} ${RunningX64}
    File "/oname=${PRODUCT}.exe" "${PROGRAM64}"
  ${Else}
    File "/oname=${PRODUCT}.exe" "${PROGRAM32}"
  ${EndIf}
  ${If} ${Errors}
    ; Nothing is recorded for a program that is not there.
    !insertmacro Fail "无法写入 $INSTDIR\${PRODUCT}.exe，没有安装。"
  ${EndIf}
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Call un.CloseRunningClock
  ${If} $0 == "ok"
    Delete "$INSTDIR\${PRODUCT}.exe"
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\${PRODUCT}.exe"
    ; Everything stays, the entry included, so that it can be uninstalled once the clock is closed.
    !insertmacro Fail "${PRODUCT} 仍在运行，无法卸载。请关闭它后再卸载。"
  ${EndIf}
  Delete "$DESKTOP\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
