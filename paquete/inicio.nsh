; Start at sign-in, as the user chooses: a box on the installer's last page, unticked, that puts a
; shortcut to the card in the Startup folder of the user who installs it. The card itself keeps
; no setting for this. The shortcut's path is kept in the uninstall key so that the uninstaller
; removes that very file, whichever folder context it runs in.

!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Start Tessaro when I sign in"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION CrearAtajoInicio

!define CLAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\${CLAVE_REGISTRO}"

Function CrearAtajoInicio
  ; An administrator's install works on the shared folders; the Startup folder is the user's own.
  Push $0
  SetShellVarContext current
  StrCpy $0 "$SMSTARTUP\Tessaro.lnk"
  CreateShortCut "$0" "$INSTDIR\bin\tessaro.exe" "" "$INSTDIR\bin\tessaro.exe" 0
  StrCmp $SV_ALLUSERS "AllUsers" 0 +2
    SetShellVarContext all
  WriteRegStr SHCTX "${CLAVE_DESINSTALAR}" "StartupShortcut" "$0"
  Pop $0
FunctionEnd

!macro BorrarAtajoInicio
  ReadRegStr $0 SHCTX "${CLAVE_DESINSTALAR}" "StartupShortcut"
  StrCmp $0 "" +2
    Delete "$0"
!macroend
