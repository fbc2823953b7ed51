// TRELLIS.DLL: runs dialogs from templates of a language resource module
// loaded as a data file, and offers the control classes those templates name
// (registered when the library loads, so templates can name them before TLINIT).
// The dialog functions keep the contracts of DialogBox, DialogBoxParam,
// CreateDialog and CreateDialogParam; a template that cannot be found gives
// -1 (modal) or no window (modeless). Nothing needs TLINIT first.
#pragma once
#include <windows.h>

#define TRELLIS_ORD_TLINIT 20
#define TRELLIS_ORD_TLTERM 21
#define TRELLIS_ORD_TLSETBUTTONBITMAP 40
#define TRELLIS_ORD_TLSETTEXTCOLOR 41
#define TRELLIS_ORD_TLSETBKBRUSH 42

// Control classes, registered (global) while the library is loaded.
#define TL_STATIC      "TLStatic"       // window text; SS_LEFT, SS_CENTER, SS_RIGHT, SS_LEFTNOWORDWRAP,
                                        // SS_SIMPLE, SS_NOPREFIX, SS_CENTERIMAGE
#define TL_CANVAS      "TLCanvas"       // a 3-D frame; with window text a group box
#define TL_CHECKBOX    "TLCheckBox"     // BS_CHECKBOX, BS_AUTOCHECKBOX, BS_3STATE, BS_AUTO3STATE, BS_LEFTTEXT
#define TL_RADIOBUTTON "TLRadioButton"  // BS_RADIOBUTTON, BS_AUTORADIOBUTTON, BS_LEFTTEXT
#define TL_METER       "TLMeter"        // a bar of position / range

// TLCanvas style bits: a sunken or a raised frame; neither or both, etched.
// Only the frame (and the caption) is drawn: what lies inside shows through
// unless TLSETBKBRUSH gives the canvas a brush; clicks pass through it.
#define TLCS_SUNKEN 0x0002
#define TLCS_RAISED 0x0004

// TLMeter style bits and messages. The meter starts with range 100 and
// position 0; a range of 0 shows no bar.
#define TLMS_SUNKEN 0x0002  // a sunken frame
#define TLMS_TEXT   0x0010  // the window text centred over the bar, inverted where the bar covers it
#define TLM_SETRANGE 4040   // wParam the range -> the old range; the position is clipped to it
#define TLM_GETRANGE 4041   // -> the range
#define TLM_SETPOS   4042   // wParam the position, clipped to the range -> the old position

// Sent to the parent before each control but the meter paints:
// wParam the control, lParam MAKELONG(state, kind). The parent may answer by
// calling TLSETBUTTONBITMAP (check boxes and radio buttons: the picture for
// that state), TLSETTEXTCOLOR and TLSETBKBRUSH (any control) before it returns.
#define TLN_PAINTING 4032
#define TLPK_SAMPLE    0  // from TLStatic and TLCanvas; state 0
#define TLPK_INDICATOR 2  // from TLCheckBox; state the check: 0 off, 1 on, 2 indeterminate
#define TLPK_SWATCH    3  // from TLRadioButton; state the TLPS_ bits below (four states)
#define TLPS_CHECKED 0x0001
#define TLPS_FOCUS   0x0002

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

// What a control draws with; FALSE when the window is not such a control.
// Bitmaps, fonts and brushes stay the caller's, who keeps them while the
// control may paint with them.
// The picture of a check box or radio button, given in answer to its
// TLN_PAINTING, is drawn centred in place of the button for that paint;
// without one (none given, NULL, or not a bitmap) a normal button is drawn.
// Given at any other time it only has the control asked again.
BOOL WINAPI TLSETBUTTONBITMAP(HWND control, HBITMAP picture);
// The text's font (NULL: the control's own) and colour (CLR_INVALID: the one
// the parent's WM_CTLCOLORSTATIC sets). This and the brush hold until they
// are set again; a change repaints the control.
BOOL WINAPI TLSETTEXTCOLOR(HWND control, HFONT font, COLORREF color);
// The background (NULL: the parent's WM_CTLCOLORSTATIC brush; for a canvas,
// nothing: it shows what lies under it).
BOOL WINAPI TLSETBKBRUSH(HWND control, HBRUSH brush);
#ifdef __cplusplus
}
#endif

typedef BOOL(WINAPI* TLINITPROC)(void);
typedef void(WINAPI* TLTERMPROC)(void);
typedef INT_PTR(WINAPI* TLDIALOGBOXPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC);
typedef INT_PTR(WINAPI* TLDIALOGBOXPARAMPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
typedef HWND(WINAPI* TLCREATEDIALOGPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC);
typedef HWND(WINAPI* TLCREATEDIALOGPARAMPROC)(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM);
typedef BOOL(WINAPI* TLSETBUTTONBITMAPPROC)(HWND, HBITMAP);
typedef BOOL(WINAPI* TLSETTEXTCOLORPROC)(HWND, HFONT, COLORREF);
typedef BOOL(WINAPI* TLSETBKBRUSHPROC)(HWND, HBRUSH);
