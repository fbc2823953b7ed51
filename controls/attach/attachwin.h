// The attachment window control of ENCLOSWN.DLL, as its users drive it: the
// class names, the messages, the read-only style and the list it returns.
#pragma once
#include <windows.h>

#include <initializer_list>

#define ATTACHWIN_CLASS       "AttachWin"
#define ATTACHWINCHILD_CLASS  "AttachWinChild"

// Style bit of an AttachWin: no drops, no ATW_REMOVESEL, and a received
// program asks before it runs.
#define ATWS_READONLY   0x0001

// Messages to an AttachWin.
#define ATW_RELAYOUT    (WM_USER + 1)   // 1025
#define ATW_ADDFILE     (WM_USER + 2)   // 1026: lParam path, in a buffer with room for one more character
#define ATW_REMOVESEL   (WM_USER + 3)   // 1027
#define ATW_GETLIST     (WM_USER + 4)   // 1028: wParam the most entries wanted
#define ATW_GETCOUNT    (WM_USER + 5)   // 1029
#define ATW_GETSELPATH  (WM_USER + 6)   // 1030
// Message to an AttachWinChild.
#define ATW_OPENFILE    (WM_USER + 101) // 1125

// WM_COMMAND code sent to the parent when the last file is removed.
#define ATWN_EMPTY      1

// One element of the array ATW_GETLIST returns. Each string lies in its own
// locked movable global block; the caller unlocks and frees both and the array.
typedef struct tagATTACHENTRY {
    LPSTR path;
    LPSTR title;
} ATTACHENTRY;

// Frees what ATW_GETLIST returned: `count` entries and the array.
inline void AttachFreeList(HGLOBAL list, int count)
{
    if (!list)
        return;
    ATTACHENTRY* entries = (ATTACHENTRY*)GlobalLock(list);
    for (int i = 0; entries && i < count; ++i) {
        for (LPSTR text : {entries[i].path, entries[i].title}) {
            if (HGLOBAL block = text ? GlobalHandle(text) : nullptr) {
                GlobalUnlock(block);
                GlobalFree(block);
            }
        }
    }
    if (entries)
        GlobalUnlock(list);
    GlobalFree(list);
}
