; The Windows installer: per user, no administrator rights. It puts the
; program into %LOCALAPPDATA%\Programs\Strevane, adds a Start-menu shortcut
; and an entry in Apps & features, and registers .mpc files as Jedi Knight
; multiplayer characters, offered in "Open with" and made the default only
; where no other program has claimed .mpc. Its uninstaller takes away every
; file, shortcut and key that it made, and nothing else.
;
; makensis -DVERSION=1.0.0.0 -DRELEASE=1.0.0 -DSTAGE=<folder> -DICON=<ico>
;          -DOUTFILE=<installer.exe> strevane.nsi
; STAGE holds strevane.exe, README.txt and LICENSE.txt.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS Win7 Win8 Win8.1 Win10
ManifestLongPathAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Strevane"
!define PUBLISHER "The Strevane developers"
!define PROGID "Strevane.Character"
!define TYPE_NAME "Jedi Knight multiplayer character"
!define EXE "strevane.exe"
!define UNINSTALLER "uninstall.exe"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define CAPABILITIES "Software\${PRODUCT}\Capabilities"
; SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL)
!define TELL_SHELL "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${RELEASE}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${RELEASE}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${RELEASE} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The Strevane developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${RELEASE}, the editor for the force powers \
of Jedi Knight multiplayer characters, for you alone: into $INSTDIR, with an entry in the Start \
menu. No administrator rights are needed.$\r$\n$\r$\nClick Next to continue."
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The containers that hold this program's keys. One that did not exist before
; the install is marked in the uninstall key, so that the uninstaller takes it
; away again if nothing else has come into it, and leaves alone one it found.
; Listed inner first, the order they are dropped in.
!define PARENT_1 "${CLASSES}\.mpc\OpenWithProgids"
!define PARENT_2 "${CLASSES}\.mpc"
!define PARENT_3 "${CLASSES}\Applications"
!define PARENT_4 "${CLASSES}"
!define PARENT_5 "Software\RegisteredApplications"
!define PARENT_6 "Software\${PRODUCT}"
!define PARENT_7 "Software\Microsoft\Windows\CurrentVersion\Uninstall"

Var made   ; one letter a container and then the Programs folder, 1 where the install made it
Var found

; Sets $found to 1 if HKCU has key $0.
Function KeyExists
    ClearErrors
    EnumRegKey $found HKCU "$0" 0
    ${If} ${Errors}
        StrCpy $found 0
    ${Else}
        StrCpy $found 1
    ${EndIf}
FunctionEnd

!macro NoteParent key
    StrCpy $0 "${key}"
    Call KeyExists
    ${If} $found == 1
        StrCpy $made "$made0"
    ${Else}
        StrCpy $made "$made1"
    ${EndIf}
!macroend

Section "Strevane"
    SetShellVarContext current
    SetRegView 64

    StrCpy $made ""
    !insertmacro NoteParent "${PARENT_1}"
    !insertmacro NoteParent "${PARENT_2}"
    !insertmacro NoteParent "${PARENT_3}"
    !insertmacro NoteParent "${PARENT_4}"
    !insertmacro NoteParent "${PARENT_5}"
    !insertmacro NoteParent "${PARENT_6}"
    !insertmacro NoteParent "${PARENT_7}"
    StrCpy $0 "$LOCALAPPDATA\Programs"
    ${If} ${FileExists} "$0\*.*"
        StrCpy $made "$made0"
    ${Else}
        StrCpy $made "$made1"
    ${EndIf}
    ; A new install over an old one keeps the old one's record.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MadeParents"
    ${If} $0 != ""
        StrCpy $made $0
    ${EndIf}

    SetOutPath "$INSTDIR"
    File "${STAGE}\${EXE}"
    File "${STAGE}\README.txt"
    File "${STAGE}\LICENSE.txt"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 \
        "" "" "Edit the force powers of a Jedi Knight multiplayer character"

    ; Apps & features.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${RELEASE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeParents" $made

    ; The file type, and the program as one that opens it.
    WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "${TYPE_NAME}"
    WriteRegStr HKCU "${CLASSES}\${PROGID}" "FriendlyTypeName" "${TYPE_NAME}"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
    WriteRegNone HKCU "${CLASSES}\.mpc\OpenWithProgids" "${PROGID}"
    WriteRegStr HKCU "${CLASSES}\Applications\${EXE}" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr HKCU "${CLASSES}\Applications\${EXE}\DefaultIcon" "" "$INSTDIR\${EXE},0"
    WriteRegStr HKCU "${CLASSES}\Applications\${EXE}\shell\open\command" "" \
        '"$INSTDIR\${EXE}" "%1"'
    WriteRegStr HKCU "${CLASSES}\Applications\${EXE}\SupportedTypes" ".mpc" ""
    ; Settings > Default apps lists the program by these.
    WriteRegStr HKCU "${CAPABILITIES}" "ApplicationName" "${PRODUCT}"
    WriteRegStr HKCU "${CAPABILITIES}" "ApplicationDescription" \
        "Edits the force powers of Jedi Knight multiplayer characters"
    WriteRegStr HKCU "${CAPABILITIES}\FileAssociations" ".mpc" "${PROGID}"
    WriteRegStr HKCU "Software\RegisteredApplications" "${PRODUCT}" "${CAPABILITIES}"
    ; The default only where nothing else has claimed .mpc (Musepack players
    ; do), for this user or for the machine: both halves of what Windows
    ; merges into HKCR, read one by one (Wine's HKCR holds only the machine's).
    ReadRegStr $0 HKCU "${CLASSES}\.mpc" ""
    ReadRegStr $1 HKLM "${CLASSES}\.mpc" ""
    ${If} $0 == ""
    ${AndIf} $1 == ""
        WriteRegStr HKCU "${CLASSES}\.mpc" "" "${PROGID}"
    ${EndIf}
    System::Call "${TELL_SHELL}"
SectionEnd

; Removes container $0 if the install made it ($1 is its letter in
; MadeParents) and it holds nothing now.
Function un.DropParent
    ${If} $1 == 1
        DeleteRegKey /ifempty HKCU "$0"
    ${EndIf}
FunctionEnd

!macro DropParent n
    StrCpy $1 $made 1 ${n}
    StrCpy $0 "${PARENT_${n}}"
    Call un.DropParent
!macroend

Section "Uninstall"
    SetShellVarContext current
    SetRegView 64
    ReadRegStr $made HKCU "${UNINSTALL_KEY}" "MadeParents"
    ; Without a record, nothing that may have been there before is dropped.
    StrLen $0 $made
    ${If} $0 != 8
        StrCpy $made "00000000"
    ${EndIf}
    ; MadeParents lists them from 1; StrCpy counts from 0.
    StrCpy $made "0$made"

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\${EXE}"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    StrCpy $1 $made 1 8
    ${If} $1 == 1
        RMDir "$LOCALAPPDATA\Programs"
    ${EndIf}

    ; The default is taken back only while it is still this program's.
    ReadRegStr $0 HKCU "${CLASSES}\.mpc" ""
    ${If} $0 == "${PROGID}"
        DeleteRegValue HKCU "${CLASSES}\.mpc" ""
    ${EndIf}
    DeleteRegValue HKCU "${CLASSES}\.mpc\OpenWithProgids" "${PROGID}"
    DeleteRegKey HKCU "${CLASSES}\${PROGID}"
    DeleteRegKey HKCU "${CLASSES}\Applications\${EXE}"
    DeleteRegValue HKCU "Software\RegisteredApplications" "${PRODUCT}"
    DeleteRegKey HKCU "${CAPABILITIES}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    !insertmacro DropParent 1
    !insertmacro DropParent 2
    !insertmacro DropParent 3
    !insertmacro DropParent 4
    !insertmacro DropParent 5
    !insertmacro DropParent 6
    !insertmacro DropParent 7
    System::Call "${TELL_SHELL}"
SectionEnd
