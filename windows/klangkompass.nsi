; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: the program, its catalogs and the toolkit's where
; the toolkit looks for them, a Start-menu entry with the program's icon,
; and an uninstaller that removes everything the installer put there.
; makensis -DVERSION=1.0.0 -DEXE=... -DKATALOGE=kataloge.nsh -DICO=...
;          -DAUSGABE=...setup.exe
; (kataloge.nsh, written by the build, installs and removes each catalog.)
; A 64-bit installer, like the program it installs.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "${KATALOGE}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Klangkompass"

Name "Klangkompass"
OutFile "${AUSGABE}"
InstallDir "$PROGRAMFILES64\Klangkompass"
RequestExecutionLevel admin

!define MUI_ICON "${ICO}"
!define MUI_UNICON "${ICO}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\klangkompass.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "Klangkompass"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "Klangkompass ${VERSION} Installation"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "Klangkompass-Entwickler"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "GNU GPL 3 oder neuer"

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=klangkompass.exe" "${EXE}"
  !insertmacro KATALOGE_INSTALLIEREN
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Klangkompass.lnk" "$INSTDIR\klangkompass.exe" "" \
                 "$INSTDIR\klangkompass.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Klangkompass"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Klangkompass-Entwickler"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\klangkompass.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Klangkompass.lnk"
  Delete "$INSTDIR\klangkompass.exe"
  !insertmacro KATALOGE_ENTFERNEN
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
