; The Windows installer: per user, no administrator rights. It puts the
; program into %LOCALAPPDATA%\Programs\Strevane, adds a Start-menu shortcut
; and an entry in Apps & features, and registers .mpc files as Jedi Knight
; multiplayer characters, offered in "Open with" and made the default only
; where no other program has claimed .mpc. Its uninstaller takes away every
; file, shortcut and key that it made, and nothing else.
;
; Built with -DUNINSTALL_PROGRAM, the same script makes uninstall.exe, which
; the installer puts beside the program: it writes NSIS's uninstaller into
; its own temporary folder, runs it on the folder it lies in (_?=) and ends
; with its status. NSIS's uninstaller started by hand without _?= would run
; as a copy of itself and end at once with status 0, however it ended.
;
; Neither changes anything while this install's strevane.exe runs, nor does
; the installer put an older version over a newer one without asking; a file
; that cannot be written fails the install and leaves the one before it
; whole, and one that cannot be removed fails the uninstall and leaves the
; install whole and listed. An upgrade goes into the folder of the install
; before it, unless /D= names another. Each refusal ends the run with its
; own status (EXIT_*), a silent one too.
;
; makensis -DVERSION=1.0.0.0 -DRELEASE=1.0.0 -DPUBLISHER=<name> -DWEB_PAGE=<url>
;          -DSTAGE=<folder> -DICON=<ico> -DOUTFILE=<installer.exe> strevane.nsi
; STAGE holds strevane.exe, README.txt, LICENSE.txt and uninstall.exe, made
; first with -DUNINSTALL_PROGRAM -DOUTFILE=<STAGE>\uninstall.exe (no STAGE).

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
!include WordFunc.nsh

!define PRODUCT "Strevane"
!define PROGID "Strevane.Character"
!define TYPE_NAME "Jedi Knight multiplayer character"
!define EXE "strevane.exe"
!define UNINSTALLER "uninstall.exe"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define CAPABILITIES "Software\${PRODUCT}\Capabilities"
; How a run ends when it refuses (1 is NSIS's own, for Cancel in its pages).
!define EXIT_FAILED 2  ; any other failure
!define EXIT_RUNNING 3 ; this install's strevane.exe runs
!define EXIT_NEWER 4   ; a newer version is installed, and was kept
!define EXIT_IN_USE 5  ; another program has a file of the install open
; SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL)
!define TELL_SHELL "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An upgrade goes where the install before it is; /D= still says otherwise.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${RELEASE}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${RELEASE}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
!ifdef UNINSTALL_PROGRAM
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${RELEASE} uninstaller"
!else
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${RELEASE} installer"
!endif
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!ifdef UNINSTALL_PROGRAM
SilentInstall silent
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!else
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${RELEASE}, the editor for the force powers \
of Jedi Knight multiplayer characters, for you alone: into $INSTDIR, with an entry in the Start \
menu. No administrator rights are needed.$\r$\n$\r$\nClick Next to continue."
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!endif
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
!ifndef UNINSTALL_PROGRAM
Var found
!endif
Var failed ; 1 once a file could not be written
Var status ; how the run ends once $failed is 1
Var why    ; what could not be done, for the message
Var aside  ; one letter a file put in place: 1 where an old one was moved aside, 0 where none was

!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

; The files of an install, each with its number.
!macro ForEachFile macro
    !insertmacro ${macro} 0 "$INSTDIR\${EXE}"
    !insertmacro ${macro} 1 "$INSTDIR\README.txt"
    !insertmacro ${macro} 2 "$INSTDIR\LICENSE.txt"
    !insertmacro ${macro} 3 "$INSTDIR\${UNINSTALLER}"
    !insertmacro ${macro} 4 "${SHORTCUT}"
!macroend

; Waits until this install's strevane.exe runs no more, asking to close it
; (Retry / Cancel); Cancel, which a silent run takes at once, ends the run
; with status 2 and nothing changed. A program that runs is one whose file
; may not be opened for writing: Windows keeps it while it is mapped.
!macro DefineWaitForNoRunningCopy un doing
Function ${un}WaitForNoRunningCopy
    ${Do}
        ; CreateFileW(GENERIC_WRITE, share all, OPEN_EXISTING)
        System::Call 'kernel32::CreateFileW(w "$INSTDIR\${EXE}", i 0x40000000, i 7, p 0, i 3, \
            i 0, p 0) p.r0 ?e'
        Pop $1
        ${If} $0 != -1
            System::Call 'kernel32::CloseHandle(p r0)'
            ${Break}
        ${EndIf}
        ; ERROR_SHARING_VIOLATION; anything else (no such file) is no running copy.
        ${If} $1 != 32
            ${Break}
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close ${PRODUCT}, \
            then click Retry to ${doing}, or Cancel to leave ${PRODUCT} as it is." \
            /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_RUNNING}
        Quit
        retry:
    ${Loop}
FunctionEnd
!macroend
!ifdef UNINSTALL_PROGRAM
!insertmacro DefineWaitForNoRunningCopy "un." "uninstall it"
!else
!insertmacro DefineWaitForNoRunningCopy "" "install it"

; An older version goes over a newer one only when the user says so; a
; silent run never puts one there. The same version repairs the install.
Function .onInit
    SetShellVarContext current
    SetRegView 64
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} "$0" "${RELEASE}" $1
        ${If} $1 == 1
            MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "${PRODUCT} $0 is installed, \
                which is newer than this ${PRODUCT} ${RELEASE}. Replace it with the older \
                version?" /SD IDNO IDYES older
            SetErrorLevel ${EXIT_NEWER}
            Quit
            older:
        ${EndIf}
    ${EndIf}
FunctionEnd
!endif

; Renames file $0 to $1, or sets $failed, $status and $why, a sentence for
; the message $2 starts: another program has it open (a sharing violation,
; or access refused to a file that is there), or another failure, with
; Windows' error number. Moving a file needs what deleting it needs.
!macro DefineMoveFile un
Function ${un}MoveFile
    System::Call 'kernel32::MoveFileExW(w r0, w r1, i 0) i.r3 ?e'
    Pop $4
    ${If} $3 == 0
        StrCpy $failed 1
        ${GetFileName} "$0" $5
        ${GetParent} "$0" $6
        ${If} $4 == 32
        ${OrIf} $4 == 5
            StrCpy $status ${EXIT_IN_USE}
            StrCpy $why "$5 in $6 is open in another program. Close that program, then \
                run the $2 again."
        ${Else}
            StrCpy $status ${EXIT_FAILED}
            StrCpy $why "$5 in $6 could not be moved (Windows error $4)."
        ${EndIf}
    ${EndIf}
FunctionEnd
!macroend
!ifdef UNINSTALL_PROGRAM
!insertmacro DefineMoveFile "un."
!else
!insertmacro DefineMoveFile ""
!endif
!macro MoveFile from to
    StrCpy $0 "${from}"
    StrCpy $1 "${to}"
    !ifdef __UNINSTALL__
        StrCpy $2 "uninstaller"
        Call un.MoveFile
    !else
        StrCpy $2 "installer"
        Call MoveFile
    !endif
!macroend
!define MoveFile "!insertmacro MoveFile"

; Moves old file n aside and new file n into its place, unless something
; has failed already.
!macro PutInPlace n file
    ${If} $failed == 0
        ${If} ${FileExists} "${file}"
            Delete "${file}.old"
            ${MoveFile} "${file}" "${file}.old"
            ${IfThen} $failed == 0 ${|} StrCpy $aside "$aside1" ${|}
        ${Else}
            StrCpy $aside "$aside0"
        ${EndIf}
    ${EndIf}
    ${If} $failed == 0
        ${MoveFile} "${file}.new" "${file}"
    ${EndIf}
!macroend

; Puts back what PutInPlace did to file n, and drops the new file.
!macro TakeBack n file
    StrCpy $0 $aside 1 ${n}
    ${If} $0 == 1
        Delete "${file}"
        Rename "${file}.old" "${file}"
    ${ElseIf} $0 == 0
        Delete "${file}"
    ${EndIf}
    Delete "${file}.new"
!macroend

!macro DropOld n file
    Delete "${file}.old"
!macroend

; The files the uninstaller removes before its own, each with its number.
!macro ForEachRemoved macro
    !insertmacro ${macro} 0 "$INSTDIR\${EXE}"
    !insertmacro ${macro} 1 "$INSTDIR\README.txt"
    !insertmacro ${macro} 2 "$INSTDIR\LICENSE.txt"
    !insertmacro ${macro} 3 "${SHORTCUT}"
!macroend

; Moves file n aside, unless something has failed already; $aside keeps a
; letter a file, 1 where it was moved.
!macro MoveAside n file
    StrCpy $8 0
    ${If} $failed == 0
    ${AndIf} ${FileExists} "${file}"
        Delete "${file}.old"
        ${MoveFile} "${file}" "${file}.old"
        ${IfThen} $failed == 0 ${|} StrCpy $8 1 ${|}
    ${EndIf}
    StrCpy $aside "$aside$8"
!macroend

!macro PutBack n file
    StrCpy $0 $aside 1 ${n}
    ${If} $0 == 1
        Rename "${file}.old" "${file}"
    ${EndIf}
!macroend

!ifndef UNINSTALL_PROGRAM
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
    Call WaitForNoRunningCopy

    StrCpy $made ""
    !insertmacro NoteParent "${PARENT_1}"
    !insertmacro NoteParent "${PARENT_2}"
    !insertmacro NoteParent "${PARENT_3}"
    !insertmacro NoteParent "${PARENT_4}"
    !insertmacro NoteParent "${PARENT_5}"
    !insertmacro NoteParent "${PARENT_6}"
    !insertmacro NoteParent "${PARENT_7}"
    ; Only an install in it can have made the Programs folder.
    StrCpy $0 "$LOCALAPPDATA\Programs"
    ${If} ${FileExists} "$0\*.*"
    ${OrIf} "$INSTDIR" != "$0\${PRODUCT}"
        StrCpy $made "$made0"
    ${Else}
        StrCpy $made "$made1"
    ${EndIf}
    ; A new install over an old one keeps the old one's record.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MadeParents"
    ${If} $0 != ""
        StrCpy $made $0
    ${EndIf}

    ; The new files are written beside the old ones first, and take their
    ; places only once all are whole; a failure on the way puts every old
    ; file back. "try" makes a file that cannot be written an error, not a
    ; question.
    ; (LogicLib's Errors test clears the error flag, so a failure is kept in
    ; $failed.)
    SetOutPath "$INSTDIR"
    SetOverwrite try
    StrCpy $failed 0
    StrCpy $status ${EXIT_FAILED}
    StrCpy $why "a file in $INSTDIR could not be written."
    ClearErrors
    File "/oname=${EXE}.new" "${STAGE}\${EXE}"
    File "/oname=README.txt.new" "${STAGE}\README.txt"
    File "/oname=LICENSE.txt.new" "${STAGE}\LICENSE.txt"
    File "/oname=${UNINSTALLER}.new" "${STAGE}\${UNINSTALLER}"
    ${IfThen} ${Errors} ${|} StrCpy $failed 1 ${|}
    ${If} $failed == 0
        CreateShortcut "${SHORTCUT}.new" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 "" "" \
            "Edit the force powers of a Jedi Knight multiplayer character"
        ${IfThen} ${Errors} ${|} StrCpy $failed 1 ${|}
    ${EndIf}
    StrCpy $aside ""
    !insertmacro ForEachFile PutInPlace
    ${If} $failed == 1
        !insertmacro ForEachFile TakeBack
        SetOutPath "$TEMP"
        RMDir "$INSTDIR"
        StrCpy $0 $made 1 7
        ${If} $0 == 1
            RMDir "$LOCALAPPDATA\Programs"
        ${EndIf}
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} could not be installed: $why Whatever was \
            installed before is as it was." /SD IDOK
        SetErrorLevel $status
        Abort "${PRODUCT} could not be installed; nothing was changed."
    ${EndIf}
    !insertmacro ForEachFile DropOld

    ; Apps & features.
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${RELEASE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${WEB_PAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${WEB_PAGE}"
    ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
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
!endif

!ifdef UNINSTALL_PROGRAM
; uninstall.exe itself: NSIS's uninstaller, run where the install is, with
; this program's process named so that the uninstaller's last stage can wait
; for its end (see un.onInit).
Section
    InitPluginsDir
    WriteUninstaller "$PLUGINSDIR\${UNINSTALLER}"
    ${GetParameters} $0
    System::Call 'kernel32::GetCurrentProcessId() i.r1'
    ClearErrors
    ExecWait '"$PLUGINSDIR\${UNINSTALLER}" $0 /caller=$1 _?=$EXEDIR' $2
    ${IfThen} ${Errors} ${|} StrCpy $2 ${EXIT_FAILED} ${|}
    SetErrorLevel $2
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

; uninstall.exe cannot be deleted while it waits for the uninstaller. So
; the uninstaller leaves it and its folder to its last stage: a copy of
; itself started with /finish=M /after=PID /D=<folder> (M: 1 where the
; install made the Programs folder; PID: uninstall.exe's process), which NSIS
; runs from the temporary folder and removes again, and which waits until
; uninstall.exe has ended and then takes them away.
Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/finish=" $1
    ${IfNot} ${Errors}
        ${GetOptions} $0 "/after=" $2
        ; OpenProcess(SYNCHRONIZE), then wait for its end.
        System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r2) p.r3'
        ${If} $3 != 0
            System::Call 'kernel32::WaitForSingleObject(p r3, i -1)'
            System::Call 'kernel32::CloseHandle(p r3)'
        ${EndIf}
        ; The process may hold its file a moment after its end.
        StrCpy $2 0
        ${Do}
            Delete "$INSTDIR\${UNINSTALLER}"
            ${IfNotThen} ${FileExists} "$INSTDIR\${UNINSTALLER}" ${|} ${Break} ${|}
            IntOp $2 $2 + 1
            ${IfThen} $2 >= 100 ${|} ${Break} ${|}
            Sleep 100
        ${Loop}
        RMDir "$INSTDIR"
        ${If} $1 == 1
            RMDir "$LOCALAPPDATA\Programs"
        ${EndIf}
        Quit
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    SetRegView 64
    Call un.WaitForNoRunningCopy
    ReadRegStr $made HKCU "${UNINSTALL_KEY}" "MadeParents"
    ; Without a record, nothing that may have been there before is dropped.
    StrLen $0 $made
    ${If} $0 != 8
        StrCpy $made "00000000"
    ${EndIf}
    ; MadeParents lists them from 1; StrCpy counts from 0.
    StrCpy $made "0$made"

    ; Each file is moved aside first, and only once all are is anything
    ; removed: a file that another program has open fails the uninstall
    ; with every file back in its place and the install still listed.
    StrCpy $failed 0
    StrCpy $aside ""
    !insertmacro ForEachRemoved MoveAside
    ${If} $failed == 1
        !insertmacro ForEachRemoved PutBack
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} could not be uninstalled: $why Nothing was \
            removed." /SD IDOK
        SetErrorLevel $status
        Abort "${PRODUCT} could not be uninstalled; nothing was removed."
    ${EndIf}
    !insertmacro ForEachRemoved DropOld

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

    ; Waited for until NSIS has started the copy, so that this file is free
    ; again when uninstall.exe clears its temporary folder.
    StrCpy $1 $made 1 8
    ${GetParameters} $0
    ${GetOptions} $0 "/caller=" $2
    ExecWait '"$EXEPATH" /S /finish=$1 /after=$2 /D=$INSTDIR'
SectionEnd
!endif
