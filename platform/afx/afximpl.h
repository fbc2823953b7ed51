// What the library's own files share and callers do not see.
#pragma once
#include "afxwin.h"

// The library runs on the program's one user-interface thread.
struct AfxState {
    CWinApp* app = nullptr;
    HINSTANCE resource = nullptr;
    CWnd* wndInit = nullptr;      // the object the next created window belongs to
    HHOOK cbtHook = nullptr;
    MSG lastMsg = {};             // the message the innermost handler serves
};
AfxState& AfxGetState();

// Temporary wrappers made by FromHandle, freed at idle time.
void AfxDeleteTempObjects();
CString AfxLoadString(UINT nID);
// Registers "AfxWnd" once and names it.
LPCSTR AfxDefaultClass();
