/*
 * Calls share one process-wide registration count, raised and lowered by register and unregister;
 * it decides only what the enabled and auto-subclass calls answer.
 */
#include "ctl3d.h"

namespace {
int g_registered;
}

BOOL Ctl3dRegister(HINSTANCE) { ++g_registered; return TRUE; }
// The count stops at zero, so a surplus unregister cannot cancel a later register.
BOOL Ctl3dUnregister(HINSTANCE) { if (g_registered > 0) --g_registered; return TRUE; }
BOOL Ctl3dAutoSubclass(HINSTANCE) { return g_registered > 0; }
BOOL Ctl3dSubclassDlg(HWND dialog, WORD) { return IsWindow(dialog); }
BOOL Ctl3dSubclassDlgEx(HWND dialog, DWORD) { return IsWindow(dialog); }
BOOL Ctl3dSubclassCtl(HWND control) { return IsWindow(control); }
BOOL Ctl3dColorChange(void) { return TRUE; }
BOOL Ctl3dEnabled(void) { return g_registered > 0; }
WORD Ctl3dGetVer(void) { return 0x0231; }
HBRUSH Ctl3dCtlColorEx(UINT, WPARAM, LPARAM) { return nullptr; }
