// The tool bar of owner-drawn push buttons along the top of a main window,
// with tooltips and menu-style help for the button under the cursor
// (window classes QORtoolbar and QORtooltip).
//
// The bar sends its parent, in Win32 packing:
//   WM_COMMAND    MAKEWPARAM(command, BN_CLICKED), the button    when a button is clicked
//   WM_MENUSELECT MAKEWPARAM(command, TOOLBAR_HELP_FLAGS), the bar  when the cursor moves onto a button
//   WM_MENUSELECT MAKEWPARAM(0, 0xFFFF), 0                     when it leaves the buttons
// The parent posts WM_CANCELMODE to the bar while the cursor is over another
// of its windows; the bar then ends its help and hides the tooltip. It takes
// WM_SETFONT (keeping a copy), WM_GETFONT and WM_SYSCOLORCHANGE (which the
// parent passes on; the images are rendered again on the next erase).
#pragma once
#include <windows.h>

#define TOOLBAR_CLASS "QORtoolbar"
#define TOOLTIP_CLASS "QORtooltip"

// Flags of an entry.
#define TBE_SEPARATOR 0x0001  // no button; the width is in the entry
#define TBE_CHECK     0x0002  // each click toggles the pressed state
#define TBE_GROUP     0x0004  // radio group: a click presses it and releases the group's pressed button
#define TBE_DOWN      0x0100  // shown pressed
#define TBE_SHOWN     0x1000  // takes part in the layout

// Style bits of the bar window.
#define TBW_TIPS      0x0001
#define TBW_MENUHELP  0x0002

#define TOOLBAR_MODE_TEXT   16   // caption buttons; any other mode draws images
#define TOOLBAR_TIP_TIMER   1995
#define TOOLBAR_HELP_FLAGS  0x8004

// Filled by the caller, read only by ToolbarCreate.
struct ToolbarCreateInfo {
    HWND parent;
    HINSTANCE resourceModule;  // not read by the bar
    HBITMAP bitmap;            // images side by side, one per command button; copied, may be 0
    LPCSTR captions;           // one caption per command button, each ending with the separator,
                               // which is the last character of the text
    UINT id;
    UINT mode;
    const WORD* buttonSize;    // width, height
    const WORD* imageSize;     // width, height
    const WORD* commands;      // command id per entry; 0 is a separator
    UINT count;
};

struct ToolbarData {
    int count;
    int buttonWidth, buttonHeight;
    int imageWidth, imageHeight;
    HBITMAP strip;   // row 0 the caller's images, rows 1 to 3 rendered
    UINT mode;
    HFONT font;
    HBRUSH dither;
};

struct ToolbarButtonEntry {
    HWND button;     // none for a separator
    WORD command;
    WORD flags;
    WORD image;      // image index, or a separator's width
    WORD group;      // 0: none
};

// The bar's window slots, pointer-sized, in this order.
enum {
    TBSLOT_DATA,      // ToolbarData*
    TBSLOT_ENTRIES,   // ToolbarButtonEntry*
    TBSLOT_FACE,      // button-face colour the images were rendered for, -1 at creation
    TBSLOT_HOVER,     // window under the cursor at the last WM_SETCURSOR
    TBSLOT_TIP,       // the tooltip window
    TBSLOT_COUNT
};

// The bar, created hidden (the caller shows it), or 0.
HWND ToolbarCreate(const ToolbarCreateInfo* info);
void ToolbarEnableButton(HWND bar, UINT command, BOOL enable);
// Sets the kind and pressed bits; the entry's TBE_SHOWN and TBE_SEPARATOR stay.
void ToolbarSetButtonState(HWND bar, UINT command, UINT flags);
// The entry's new flags, 0 without such a command.
UINT ToolbarSetButtonGroup(HWND bar, UINT command, UINT group);
// Either size may be null.
void ToolbarSetSizes(HWND bar, const WORD* buttonSize, const WORD* imageSize);
// The first entry that is not a separator and carries the command, or -1.
int ToolbarFindButton(HWND bar, UINT command);
void ToolbarLayout(HWND bar);

// Operations the mail client and the news reader add.
// The entry's flags, or -1 without such a command.
int ToolbarGetButtonState(HWND bar, UINT command);
// Shows or hides the button; hidden buttons take no room.
void ToolbarShowButton(HWND bar, UINT command, BOOL show);
// Enables each button whose command's menu item is not grayed; buttons
// without a menu item keep their state.
void ToolbarEnableFromMenu(HWND bar, HMENU menu);

LRESULT CALLBACK TOOLBARWNDPROC(HWND bar, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TOOLTIPWNDPROC(HWND tip, UINT message, WPARAM wParam, LPARAM lParam);
