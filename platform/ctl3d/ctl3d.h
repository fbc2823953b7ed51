// The 3-D controls as the programs call them. Win32 draws controls in 3-D
// itself, so registration and subclassing succeed and change nothing, and the
// colour handler leaves every colour to the default.
#pragma once
#include <windows.h>

#define CTL3D_ALL 0xffff

BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dUnregister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dSubclassDlg(HWND dialog, WORD controls);
BOOL Ctl3dSubclassDlgEx(HWND dialog, DWORD controls);
BOOL Ctl3dSubclassCtl(HWND control);
BOOL Ctl3dColorChange(void);
BOOL Ctl3dEnabled(void);
WORD Ctl3dGetVer(void);
// NULL: the caller passes the message on to its default procedure.
HBRUSH Ctl3dCtlColorEx(UINT message, WPARAM wParam, LPARAM lParam);
