// SASHCTL.DLL: the vertical splitter bar of the mail client's mailbox
// window, loaded by name; its window class is registered while it is loaded.
#pragma once
#include <windows.h>

#define SASHCTL_CLASS "SASHCTL"

// WM_COMMAND codes sent to the parent (MAKEWPARAM(id, code), lParam the bar).
// While the bar is dragged only its position changes: the parent lays the
// bar and its panes out again on SCN_MOVING and SCN_MOVED.
#define SCN_DRAGSTART 2  // a drag by mouse or keys begins
#define SCN_DRAGEND   3  // it ended (after SCN_MOVED)
#define SCN_MOVING    4  // the bar moved during the drag
#define SCN_MOVED     5  // the drag ended: the position is final

// Messages.
#define SCM_GETPOS  1124  // -> the bar's position: where the parent lays it out (its left edge)
#define SCM_KEYMOVE 1126  // starts a move by keys: arrows move, Enter ends, Esc goes back

// The step of one arrow key, and with Ctrl held.
#define SASH_KEYSTEP      8
#define SASH_KEYSTEP_FINE 1
