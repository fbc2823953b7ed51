// The main toolbar in its three styles, the status bar with its fields and
// meter, and the help texts of menu items and toolbar buttons.
#include "mailapp.h"

#include "toolbar.h"
#include "trellis.h"

#include <cstring>

namespace {

// What one toolbar style hands to ToolbarCreate. The two size pairs are passed as pointers into
// the table, not as copies made here.
struct ToolbarStyle {
    // Null for the text style, which makes MailCreateToolbar skip loading a bitmap.
    const char* bitmap;
    WORD button[2];
    WORD image[2];
    UINT mode;
};
// The index is the style number, 0 to 2. MailCreateToolbar uses row 0 for a number outside that
// range.
const ToolbarStyle kStyles[3] = {
    {IDB_TOOLBAR_B, {52, 36}, {45, 29}, 1},
    {IDB_TOOLBAR_P, {24, 24}, {16, 16}, 1},
    {nullptr, {56, 22}, {1, 1}, TOOLBAR_MODE_TEXT},
};
// The zeros are entries without a command and count as places: 12 commands and 5 zeros make the 17
// that MailCreateToolbar passes as info.count. Change both together.
const WORD kToolbarCommands[17] = {IDM_OPEN,  IDM_SAVE, IDM_PRINT,          0, IDM_NEW,  IDM_REPLY,
                                   IDM_FORWARD, 0,      IDM_PREVIOUS,       IDM_NEXT, 0,   IDM_FONT,
                                   0,         IDM_DELETE, 0, IDM_CONNECTBUTTON, IDM_DISCONNECTBUTTON};

// The help-string column of the frame's command table.
struct HelpEntry {
    WORD command;
    WORD help;
};
// Searched from the front by MailHelpStringId. The connect and disconnect commands are absent
// because their help depends on the log-on state and is chosen before the search.
const HelpEntry kHelp[] = {
    {IDM_OPEN, IDS_HELP_OPEN},           {IDM_NEW, IDS_HELP_NEW},
    {IDM_SAVE, IDS_HELP_SAVE},           {IDM_MOVE, IDS_HELP_MOVE},
    {IDM_COPY, IDS_HELP_COPY},           {IDM_DELETE, IDS_HELP_DELETE},
    {IDM_FORWARD, IDS_HELP_FORWARD},     {IDM_REPLY, IDS_HELP_REPLY},
    {IDM_PRINT, IDS_HELP_PRINT},         {IDM_EXIT, IDS_HELP_EXIT},
    {IDM_SENDQUEUED, IDS_HELP_SENDQUEUED}, {IDM_NEWFOLDER, IDS_HELP_NEWFOLDER},
    {IDM_DELETEFOLDER, IDS_HELP_DELETEFOLDER}, {IDM_MOVEFOLDER, IDS_HELP_MOVEFOLDER},
    {IDM_CUT, IDS_HELP_CUT},             {IDM_COPYTEXT, IDS_HELP_COPYTEXT},
    {IDM_PASTE, IDS_HELP_PASTE},         {IDM_INSERTFILE, IDS_HELP_INSERTFILE},
    {IDM_FIND, IDS_HELP_FIND},           {IDM_FINDNEXT, IDS_HELP_FINDNEXT},
    {IDM_STANDARDCOLUMNS, IDS_HELP_STANDARDCOLS}, {IDM_CUSTOMCOLUMNS, IDS_HELP_CUSTOMCOLS},
    {IDM_TOOLBAR, IDS_HELP_TOOLBAR},     {IDM_STATUSBAR, IDS_HELP_STATUSBAR},
    {IDM_SORTSENDER, IDS_HELP_SORTSENDER}, {IDM_SORTDATE, IDS_HELP_SORTDATE},
    {IDM_SORTSIZE, IDS_HELP_SORTSIZE},   {IDM_SORTSUBJECT, IDS_HELP_SORTSUBJECT},
    {IDM_SORTREVERSE, IDS_HELP_SORTREVERSE}, {IDM_SPLIT, IDS_HELP_SPLIT},
    {IDM_CHECKMAIL, IDS_HELP_CHECKMAIL}, {IDM_PREVIOUS, IDS_HELP_PREVIOUS},
    {IDM_NEXT, IDS_HELP_NEXT},           {IDM_LOGONSETTINGS, IDS_HELP_LOGONSETTINGS},
    {IDM_PREFERENCES, IDS_HELP_PREFERENCES}, {IDM_VIEWHEADERS, IDS_HELP_VIEWHEADERS},
    {IDM_FONT, IDS_HELP_FONT},           {IDM_CONFIRMATIONS, IDS_HELP_CONFIRMATIONS},
    {IDM_TOOLBARSTYLE, IDS_HELP_TOOLBARSTYLE}, {IDM_EMPTYWASTE, IDS_HELP_EMPTYWASTE},
    {IDM_HELPINDEX, IDS_HELP_INDEX},     {IDM_ABOUT, IDS_HELP_ABOUT},
    {IDM_TILE, IDS_HELP_TILE},           {IDM_CASCADE, IDS_HELP_CASCADE},
    {IDM_ARRANGE, IDS_HELP_ARRANGE},
};

// The face colour brush of the bar. It is made at registration, replaced whenever the bar or a
// field asks for its colours, and given up by MailUnregisterStatusBar.
HBRUSH g_statusBrush;
// Nonzero while the class is registered; it makes a second registration return at once.
ATOM g_statusClass;

// Relies on the field controls having consecutive ids: field 1 is IDC_STATUS_TEXT and field 2 the
// id after it. Null before the bar exists.
HWND Field(int field)
{
    return g_app.statusbar ? GetDlgItem(g_app.statusbar, IDC_STATUS_TEXT - 1 + field) : nullptr;
}

} // namespace

HWND MailCreateToolbar(HINSTANCE module, HWND frame, int style, UINT id, int show)
{
    const ToolbarStyle& s = kStyles[style >= 0 && style <= 2 ? style : 0];
    char captions[200];
    // Starts empty so that the toolbar gets an empty caption string when the module is not loaded.
    captions[0] = '\0';
    if (NLSIsLoaded(module))
        LoadStringA(module, IDS_TOOLBARTEXTS, captions, sizeof captions);
    ToolbarCreateInfo info{};
    info.parent = frame;
    info.resourceModule = module;
    info.bitmap = s.bitmap && NLSIsLoaded(module) ? LoadBitmapA(module, s.bitmap) : nullptr;
    info.captions = captions;
    info.id = id;
    info.mode = s.mode;
    info.buttonSize = s.button;
    info.imageSize = s.image;
    info.commands = kToolbarCommands;
    info.count = 17;
    HWND bar = ToolbarCreate(&info);
    // The bitmap belongs to this function and is released once ToolbarCreate has returned, whether
    // or not a toolbar came of it.
    if (info.bitmap)
        DeleteObject(info.bitmap);
    if (bar)
        ShowWindow(bar, show);
    return bar;
}

// All three connection commands share one answer that follows the state: logged on, even
// IDM_CONNECT gives the disconnect help. A command in neither the test nor the table gives 0.
int MailHelpStringId(UINT command, bool loggedOn)
{
    if (command == IDM_CONNECT || command == IDM_CONNECTBUTTON || command == IDM_DISCONNECTBUTTON)
        return loggedOn ? IDS_HELP_DISCONNECT : IDS_HELP_CONNECT;
    for (const HelpEntry& e : kHelp)
        if (e.command == command)
            return e.help;
    return 0;
}

// Serves menu selection and toolbar buttons alike. A toolbar call passes TOOLBAR_HELP_FLAGS, which
// is compared as a whole so that none of its bits is taken for MF_POPUP.
void MailMenuHelp(UINT item, UINT flags, HMENU menu)
{
    // Windows reports a closed menu with flags 0xFFFF and no menu handle; the help text of the
    // last item is then wiped.
    if (flags == 0xFFFF && !menu) {
        MailSetStatusText(1, " ");
        return;
    }
    // A popup's item is its position, not a command: it has no help.
    int id = (flags & MF_POPUP) && flags != TOOLBAR_HELP_FLAGS ? 0 : MailHelpStringId(item, g_mail.loggedOn != 0);
    char text[128];
    // With id 0 the text stays empty and is still written, so the help of the item before does not
    // linger.
    text[0] = '\0';
    if (id && NLSIsLoaded(g_app.module))
        LoadStringA(g_app.module, (UINT)id, text, sizeof text);
    MailSetStatusText(1, text);
}

// The buttons are set from the frame's menu, so callers change the menu items first and call this
// afterwards.
void MailRefreshToolbar(HWND frame, HWND toolbar)
{
    if (frame && toolbar)
        ToolbarEnableFromMenu(toolbar, GetMenu(frame));
}

// ---- The status bar ------------------------------------------------------------------------

int MailRegisterStatusBar()
{
    if (g_statusClass)
        return 1;
    // The template lies in a data file, which cannot own a class: a global
    // class of the program stands in for it.
    WNDCLASSA wc{};
    // The template is loaded through g_app.module while the class is registered under
    // g_mail.instance; a global class is found whichever module creates the window.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = STATUSBARWNDPROC;
    // DefDlgProcA keeps its dialog state in the first DLGWINDOWEXTRA bytes, so a dialog class must
    // reserve at least those.
    wc.cbWndExtra = DLGWINDOWEXTRA + 30;
    wc.hInstance = g_mail.instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    g_statusBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    wc.hbrBackground = g_statusBrush;
    wc.lpszClassName = MAIL_STATUSBAR_CLASS;
    g_statusClass = RegisterClassA(&wc);
    return g_statusClass != 0;
}

// The status bar must be destroyed before this is called, because UnregisterClassA fails while a
// window of the class exists.
void MailUnregisterStatusBar()
{
    if (g_statusClass)
        UnregisterClassA(MAIL_STATUSBAR_CLASS, g_mail.instance);
    g_statusClass = 0;
    if (g_statusBrush)
        DeleteObject(g_statusBrush);
    g_statusBrush = nullptr;
}

// MailRegisterStatusBar has to run first, since the template names that class. Its window
// procedure does the work, so no dialog procedure is passed. The id is set afterwards because a
// dialog is not created with one.
HWND MailCreateStatusBar(HWND frame)
{
    HWND bar = TLCREATEDIALOG(g_app.module, MAKEINTRESOURCEA(IDD_STATUSBAR), frame, nullptr);
    if (bar)
        SetWindowLongPtrA(bar, GWLP_ID, IDC_STATUSBAR);
    return bar;
}

LRESULT CALLBACK STATUSBARWNDPROC(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Draws two lines at the top and one near the bottom. With a border of 1 and a client height
    // of 24 they are rows 0, 1 and 22. Row 23 is left out because MailLayoutStatusBar pushes it
    // below the frame's client area.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        RECT r;
        GetClientRect(bar, &r);
        int border = GetSystemMetrics(SM_CYBORDER);
        RECT line = {0, 0, r.right, border};
        FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWFRAME));
        line = {0, border, r.right, 2 * border};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        line = {0, r.bottom - 1 - border, r.right, r.bottom - 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        EndPaint(bar, &ps);
        return 0;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
        // A fresh face brush each time: the colours may have changed.
        HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        if (g_statusBrush)
            DeleteObject(g_statusBrush);
        g_statusBrush = brush;
        // The class still holds the handle of the brush just deleted, so it needs the new one
        // before the background is next erased.
        SetClassLongPtrA(bar, GCLP_HBRBACKGROUND, (LONG_PTR)brush);
        SetBkColor((HDC)wParam, GetSysColor(COLOR_BTNFACE));
        // The brush stays owned by g_statusBrush; the system only borrows it for painting.
        return (LRESULT)brush;
    }
    }
    return DefDlgProcA(bar, message, wParam, lParam);
}

// The count field sits 8 from the right edge and the text field fills the rest, 8 short of it. For
// width 640, bar height 24 and count width 100, x is 532: the count runs from 532 to 632, the text
// from 8 to 524, both from 4 to 20. Where x is 8 to 24 the count still moves but the text does
// not; below 8 the result is false and the rectangles are not set.
bool MailStatusBarLayout(int width, int barHeight, int countWidth, MailStatusLayout* out)
{
    int fieldHeight = barHeight - 8;
    int x = width - 8 - countWidth;
    out->moveText = false;
    if (x < 8)
        return false;
    out->count = {x, 4, x + countWidth, 4 + fieldHeight};
    if (x - 16 > 8) {
        out->text = {8, 4, 8 + x - 16, 4 + fieldHeight};
        out->moveText = true;
    }
    return true;
}

void MailLayoutStatusBar(HWND bar, int width, int height)
{
    if (!bar)
        return;
    RECT r;
    GetWindowRect(bar, &r);
    int h = r.bottom - r.top;
    HWND count = GetDlgItem(bar, IDC_STATUS_COUNT);
    int countWidth = 0;
    if (count) {
        // Measured in the device context as it comes, as the layout has it.
        HDC dc = GetDC(count);
        SIZE size{};
        // The sample leaves room for a count of four digits, so the field keeps its width as the
        // number changes.
        const char sample[] = " 0000 message(s)";
        GetTextExtentPoint32A(dc, sample, (int)std::strlen(sample), &size);
        ReleaseDC(count, dc);
        countWidth = size.cx;
    }
    MailStatusLayout layout;
    if (MailStatusBarLayout(width, h, countWidth, &layout)) {
        if (count)
            MoveWindow(count, layout.count.left, layout.count.top, layout.count.right - layout.count.left,
                       layout.count.bottom - layout.count.top, TRUE);
        if (layout.moveText) {
            // The meter lies over the text field and has to follow it even while hidden. It is
            // null until the first progress report.
            for (HWND field : {GetDlgItem(bar, IDC_STATUS_TEXT), g_app.meter})
                if (field)
                    MoveWindow(field, layout.text.left, layout.text.top, layout.text.right - layout.text.left,
                               layout.text.bottom - layout.text.top, TRUE);
        }
    }
    // One pixel lower than flush: in a client height of 400 a bar of 24 goes to 377 and ends at
    // 401, so its last row is cut off and the shadow line shows on the last visible one.
    MoveWindow(bar, 0, height - h + 1, width, h, TRUE);
    InvalidateRect(bar, nullptr, TRUE);
}

// Returns a window only when the text is null; after setting a text the result is null, which does
// not mean failure.
HWND MailSetStatusText(int field, LPCSTR text)
{
    HWND window = Field(field);
    if (!window)
        return nullptr;
    if (!text)
        return window;
    SetWindowTextA(window, text);
    // Painted at once, so the text appears even if the caller goes on to work that keeps the
    // message loop waiting.
    UpdateWindow(window);
    return nullptr;
}

// The meter and the text field share one place and are swapped by showing one and hiding the
// other. Range 0 ends the display early; a position equal to the range shows the full meter and
// then ends it.
void MailShowProgress(HWND frame, LPCSTR caption, int range, int position)
{
    HWND text = Field(1);
    if (!text)
        return;
    if (!g_app.meter) {
        RECT r;
        GetWindowRect(text, &r);
        // Screen coordinates become those of the bar, the parent of both, so that the meter covers
        // the text field exactly.
        MapWindowPoints(nullptr, g_app.statusbar, (POINT*)&r, 2);
        g_app.meter = CreateWindowExA(0, TL_METER, "", WS_CHILD | WS_VISIBLE | TLMS_SUNKEN | TLMS_TEXT, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, g_app.statusbar,
                                      (HMENU)(UINT_PTR)IDC_STATUS_METER, g_mail.instance, nullptr);
        if (!g_app.meter)
            return;
        // Hidden again at once, so that the visibility test below can tell whether a progress
        // display is already running.
        ShowWindow(g_app.meter, SW_HIDE);
    }
    HWND meter = g_app.meter;
    if (range == 0) {
        ShowWindow(meter, SW_HIDE);
        ShowWindow(text, SW_SHOW);
        return;
    }
    // Work that is already complete at its first report, such as 100 of 100, does not make the
    // meter flash up.
    if (!IsWindowVisible(meter) && position >= range)
        return;
    ShowWindow(text, SW_HIDE);
    ShowWindow(meter, SW_SHOW);
    SetWindowTextA(meter, caption ? caption : "");
    // The range goes out only when it differs from the one the meter has, so repeated reports of
    // one job send just the position.
    if (SendMessageA(meter, TLM_GETRANGE, 0, 0) != range)
        SendMessageA(meter, TLM_SETRANGE, (WPARAM)range, 0);
    SendMessageA(meter, TLM_SETPOS, (WPARAM)position, 0);
    UpdateWindow(meter);
    if (position == range) {
        ShowWindow(text, SW_SHOW);
        ShowWindow(meter, SW_HIDE);
    }
}
