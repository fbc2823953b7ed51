// ZTCOMDLG.DLL: the About box, the toolbar-style chooser and a message box,
// exported by name and by ordinal.
#pragma once
#include <windows.h>

#define ZTCOMDLG_ORD_TOOLBARSTYLEDLG 5
#define ZTCOMDLG_ORD_MESSAGEBOX      11
#define ZTCOMDLG_ORD_ABOUTDLG        19

// Toolbar styles.
#define ZTSTYLE_PICTURE_AND_TEXT 0
#define ZTSTYLE_PICTURE_ONLY     1
#define ZTSTYLE_TEXT_ONLY        2

#ifdef __cplusplus
extern "C" {
#endif
// Offers the style (0 to 2) in *style; nonzero on OK with the chosen style
// stored, 0 on Cancel with *style unchanged.
BOOL WINAPI ZTTOOLBARSTYLEDLG(HWND owner, WORD* style);
// A message box of the given MB_ flags; the button pressed.
int WINAPI ZTMESSAGEBOX(HWND owner, LPCSTR text, LPCSTR caption, UINT flags);
// The About box: the bitmap of the resource module, the title (a text, or a
// string id of the resource module) and the program's version.
int WINAPI ZTABOUTDLG(HWND owner, HINSTANCE application, HINSTANCE resources, UINT bitmapId, LPCSTR title);
#ifdef __cplusplus
}
#endif

typedef BOOL(WINAPI* ZTTOOLBARSTYLEDLGPROC)(HWND, WORD*);
typedef int(WINAPI* ZTMESSAGEBOXPROC)(HWND, LPCSTR, LPCSTR, UINT);
typedef int(WINAPI* ZTABOUTDLGPROC)(HWND, HINSTANCE, HINSTANCE, UINT, LPCSTR);
