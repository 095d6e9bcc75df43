; Velmorin's per-user installer: no administrator rights, the program under
; %LocalAppData%\Programs\Velmorin, a Start-menu entry, an uninstaller registered for the
; user alone, and a start at sign-in through the same Run value the program's own setting
; writes (chosen on the components page; silent installs only with /AUTOSTART). The user's
; data (%AppData%\velmorin) is never removed; left without the start at sign-in, a user
; who has no settings file yet gets one that says so.
;
; The program folder holds installed-files\<version>.txt, one relative path a line, for
; the installer's files and for each update's (an update copies its own list beside the
; others). The uninstaller removes exactly the files these lists name, then each folder
; only when it is empty: a folder the user keeps other files in keeps them.
;
; Made by scripts/package-windows:
;   makensis -DVERSION=X.Y.Z -DPROGRAM_DIR=<program folder> -DICON=<ico> -DOUTFILE=<exe> velmorin.nsi
; Silent use: setup.exe /S [/AUTOSTART] [/D=<folder>]; Uninstall.exe /S.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | PROGRAM_DIR | ICON | OUTFILE
  !error "VERSION, PROGRAM_DIR, ICON and OUTFILE must be defined"
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "StrFunc.nsh"
!include "TextFunc.nsh"

${UnStrStr}

!define PRODUCT "Velmorin"
!define EXE "velmorin.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmorin"
; The value name and data the program's autostart setting uses: "Velmorin", the quoted
; path of the executable, no arguments.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Velmorin"
; The lists of the files the installer and the updates put into the program folder.
!define FILE_LISTS "installed-files"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmorin"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} 文件/文件夹复制助手 安装程序"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; A folder that already holds other files and no program gets the program in a folder of its
; own, so the user's files never mix with the program's.
Function ChooseInstallFolder
  ${If} ${FileExists} "$INSTDIR\${EXE}"
    Return
  ${EndIf}
  FindFirst $0 $1 "$INSTDIR\*"
  loop:
    StrCmp $1 "" done
    StrCmp $1 "." next
    StrCmp $1 ".." next
    StrCpy $INSTDIR "$INSTDIR\${PRODUCT}"
    Goto done
  next:
    FindNext $0 $1
    Goto loop
  done:
  FindClose $0
FunctionEnd

Section "Velmorin" SecProgram
  SectionIn RO
  SetShellVarContext current
  Call ChooseInstallFolder
  SetOutPath "$INSTDIR"
  File /r "${PROGRAM_DIR}\*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Chosen on the components page by default, as the program's own setting is on by default;
; a silent install only with /AUTOSTART.
Section "开机时自动启动" SecAutoStart
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}"'
SectionEnd

; Left off, the program's setting (on until the user changes it) would write the Run value
; at its first start: a user without a settings file gets one with it off. An existing file
; is the user's own choice and stays as it is.
Section "-AutoStartOff"
  SetShellVarContext current
  ${IfNot} ${SectionIsSelected} ${SecAutoStart}
  ${AndIfNot} ${FileExists} "$APPDATA\velmorin\settings.json"
    CreateDirectory "$APPDATA\velmorin"
    ClearErrors
    FileOpen $0 "$APPDATA\velmorin\settings.json.tmp" w
    ${IfNot} ${Errors}
      FileWrite $0 '{$\n  "autoStart": false,$\n  "autoRunPlans": false$\n}'
      FileClose $0
      Rename "$APPDATA\velmorin\settings.json.tmp" "$APPDATA\velmorin\settings.json"
    ${EndIf}
  ${EndIf}
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${If} ${Errors}
    ${If} ${Silent}
      !insertmacro UnselectSection ${SecAutoStart}
    ${EndIf}
  ${Else}
    !insertmacro SelectSection ${SecAutoStart}
  ${EndIf}
FunctionEnd

; Removes the files one list names (its path on the stack), and each of their folders below
; the program folder once it is empty. A line that could name something outside the program
; folder is passed over.
Function un.RemoveListedFiles
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  ClearErrors
  FileOpen $R1 $R0 r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $R1 $R2
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${un.TrimNewLines} $R2 $R2
      StrCpy $R3 $R2 1
      ${If} $R2 == ""
      ${OrIf} $R3 == "\"
      ${OrIf} $R3 == "/"
        ${Continue}
      ${EndIf}
      ${UnStrStr} $R3 $R2 ".."
      ${If} $R3 != ""
        ${Continue}
      ${EndIf}
      ${UnStrStr} $R3 $R2 ":"
      ${If} $R3 != ""
        ${Continue}
      ${EndIf}
      Delete "$INSTDIR\$R2"
      ${un.GetParent} "$INSTDIR\$R2" $R3
      ${Do}
        ${If} $R3 == "$INSTDIR"
        ${OrIf} $R3 == ""
          ${Break}
        ${EndIf}
        RMDir $R3
        ${un.GetParent} $R3 $R3
      ${Loop}
    ${Loop}
    FileClose $R1
  ${EndIf}
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The program's files as the lists name them, never the folder as a whole: the user may
  ; keep files of their own beside the program.
  FindFirst $0 $1 "$INSTDIR\${FILE_LISTS}\*.txt"
  ${DoWhile} $1 != ""
    Push "$INSTDIR\${FILE_LISTS}\$1"
    Call un.RemoveListedFiles
    Delete "$INSTDIR\${FILE_LISTS}\$1"
    FindNext $0 $1
  ${Loop}
  FindClose $0
  RMDir "$INSTDIR\${FILE_LISTS}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
