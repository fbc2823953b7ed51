// Dragging the selected messages of the list onto a folder of the tree,
// and folders inside the tree. Targets are asked through three registered
// messages: the window under the cursor first, then its parent.
#pragma once
#include "mailapp.h"

#include <cstdint>

// Registered at start-up (MailRegisterDragMessages); 0 before.
extern UINT WM_QM_DRAGOVER;  // wParam the window under the cursor, lParam MailDragRecord*; non-zero accepts
extern UINT WM_QM_DRAGEND;   // wParam the window the drag leaves; non-zero when handled
extern UINT WM_QM_DROP;      // wParam 1 move, 0 copy; lParam the screen point (x low, y high)

enum { MAIL_DRAG_MESSAGES = 16, MAIL_DRAG_FOLDER = 32 };
// What a target is told of a drag, as the old 6-byte record.
struct MailDragRecord {
    int16_t kind;
    int16_t x, y;  // the cursor in screen coordinates
};
static_assert(sizeof(MailDragRecord) == 6, "the record keeps its size");

// The three messages and the six cursors of the language module (again
// only when they are missing); the cursors go at shutdown.
void MailRegisterDragMessages();
void MailFreeDragCursors();
// "ddlistbox": the system list box with LISTBOXEXWNDPROC; 1 or 0.
int MailRegisterDragList(HINSTANCE instance);
LRESULT CALLBACK LISTBOXEXWNDPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
// The cursor the drag shows now (for tests and the screen); none when idle.
HCURSOR MailDragCursor();
HCURSOR MailNamedDragCursor(const char* name);

// The mailbox window as a target: the tree's folders accept drops.
LRESULT MailTreeDragOver(HWND mailbox, HWND window, const MailDragRecord* record);
LRESULT MailTreeDragEnd(HWND mailbox, HWND window);
LRESULT MailTreeDrop(HWND mailbox, int move, POINT screen);
// A folder dragged in the tree (notification 1214), while the mailbox
// window holds the mouse.
LRESULT MailStartFolderDrag(HWND mailbox, OLNODE* node);
void MailFolderDragMove(HWND mailbox, POINT screen);
void MailEndFolderDrag(HWND mailbox, POINT screen);
// The mailbox window's share of the drag messages: true when `message`
// was one of them, with its answer.
bool MailboxDragMessage(HWND mailbox, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
