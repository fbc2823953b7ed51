// COLHEAD.DLL: the column header over the owner-drawn lists of the host book,
// the mail client's mailbox and address book, the news reader's group window
// and the FTP file manager's directory windows. Loading the library registers
// the global window class "COLHEAD"; everything else is messages.
#pragma once
#include <windows.h>

#define COLHEAD_CLASS "COLHEAD"

// wParam is the column index for every message about one column.
#define CHM_SETCOUNT         1124  // wParam count -> TRUE, FALSE above CHM_MAXCOLUMNS
#define CHM_GETCOUNT         1125
#define CHM_SETTEXT          1126  // lParam text (cut to 255 characters)
#define CHM_GETTEXT          1127  // wParam MAKEWPARAM(column, buffer size), lParam buffer
                                   //   -> length copied, -1 for no such column
#define CHM_SETWIDTH         1128  // lParam width in pixels (negative: 0)
#define CHM_GETWIDTH         1129
#define CHM_GETACTIVECOLUMN  1130  // the column of the last notification, -1 before any
#define CHM_SETCOLUMNOPTION  1131  // lParam option word (CHO_*)
#define CHM_SETMARK          1132  // lParam 1 marks the sort column, 0 clears -> previous mark
#define CHM_SETMINWIDTH      1133  // lParam smallest width a drag leaves
#define CHM_SETMAXWIDTH      1135  // lParam largest width a drag gives
#define CHM_GETCOLUMNDATA    1136
#define CHM_SETCOLUMNDATA    1137  // lParam the caller's data word
#define CHM_GETVISIBLE       1138
#define CHM_SETVISIBLE       1139  // lParam nonzero shows the column; hidden columns take no room
// A message about a column that does not exist does nothing and returns -1
// (0 for the setters that return a flag).

#define CHM_MAXCOLUMNS 256

// WM_COMMAND codes sent to the parent (id in LOWORD, code in HIWORD, header in lParam).
#define CHN_RESIZED 1  // a border was dragged (sent while the width changes)
#define CHN_CLICKED 2  // a column title was clicked

// Style bits of the header window.
#define CHS_BUTTONS 0x0001  // titles look pressed while the mouse is held on them

// Column option bits.
#define CHO_LEFT 0x0001     // title left-aligned (otherwise centred)

// Defaults of a new column.
#define CH_DEFAULT_MINWIDTH 0
#define CH_DEFAULT_MAXWIDTH 32767
