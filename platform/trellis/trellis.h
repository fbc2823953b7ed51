// TRELLIS.DLL: runs dialogs from templates of a language resource module
// loaded as a data file, and offers the control classes those templates name.
// The dialog functions keep the contracts of DialogBox, DialogBoxParam,
// CreateDialog and CreateDialogParam; a template that cannot be found gives
// -1 (modal) or no window (modeless). Nothing needs TLINIT first.
#pragma once
#include <windows.h>

#define TRELLIS_ORD_TLINIT 20
#define TRELLIS_ORD_TLTERM 21

#ifdef __cplusplus
extern "C" {
#endif
// Kept for the programs that call them around their run; the library sets
// itself up when it is loaded. TLINIT returns TRUE.
BOOL WINAPI TLINIT(void);
void WINAPI TLTERM(void);

INT_PTR WINAPI TLDIALOGBOX(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc);
INT_PTR WINAPI TLDIALOGBOXPARAM(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND WINAPI TLCREATEDIALOG(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc);
HWND WINAPI TLCREATEDIALOGPARAM(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
#ifdef __cplusplus
}
#endif

typedef BOOL(WINAPI* TLINITPROC)(void);
typedef void(WINAPI* TLTERMPROC)(void);
typedef INT_PTR(WINAPI* TLDIALOGBOXPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC);
typedef INT_PTR(WINAPI* TLDIALOGBOXPARAMPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
typedef HWND(WINAPI* TLCREATEDIALOGPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC);
typedef HWND(WINAPI* TLCREATEDIALOGPARAMPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
