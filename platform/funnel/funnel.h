// The one way a module shows a message box, starts a program or opens help,
// so that a test can answer and record them and no run waits for a person.
//
// In-process, a test installs its own procedures. Across processes, the
// environment answers: with QOR_FUNNEL_LOG set to a file, every box, program
// start and help call is appended to it as one line. Boxes and help are then
// not shown: a box returns its default button, or QOR_FUNNEL_ANSWER (a dialog
// result number). Programs still start.
#pragma once
#include <windows.h>

typedef int (*FunnelBoxProc)(void* context, HWND owner, LPCSTR text, LPCSTR caption, UINT type);
typedef UINT (*FunnelExecProc)(void* context, LPCSTR commandLine, UINT show);
typedef BOOL (*FunnelHelpProc)(void* context, HWND owner, LPCSTR helpFile, UINT command, ULONG_PTR data);

int Funnel_MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
UINT Funnel_WinExec(LPCSTR commandLine, UINT show);
BOOL Funnel_WinHelp(HWND owner, LPCSTR helpFile, UINT command, ULONG_PTR data);

// Null restores the real call.
void Funnel_SetBoxProc(FunnelBoxProc proc, void* context);
void Funnel_SetExecProc(FunnelExecProc proc, void* context);
void Funnel_SetHelpProc(FunnelHelpProc proc, void* context);

// The button a person gets by pressing Enter in a box of this type.
int Funnel_DefaultAnswer(UINT type);
