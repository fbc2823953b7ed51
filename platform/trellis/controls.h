// The control classes TRELLIS offers to dialog templates. They are global
// classes, so a template in a module loaded as a data file (which has no
// classes of its own) finds them by name.
#pragma once
#include <windows.h>

struct TrellisControlClass {
    LPCSTR name;
    WNDPROC proc;
    int extraBytes;
    UINT style;  // CS_GLOBALCLASS is added
};

// Registers every class of the table; FALSE when one cannot be registered
// (those registered so far are unregistered again).
BOOL TrellisRegisterControls(HINSTANCE library);
void TrellisUnregisterControls(HINSTANCE library);
