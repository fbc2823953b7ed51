// Printing a message, the abort box of printing and compaction, and the
// delete and overwrite questions.
#include "viewer.h"

#include "trellis.h"

#include <cstring>

namespace {

// The abort box: one at a time, as the frame is disabled while it exists.
HWND g_abortBox;
// Set by any command of the abort box and polled between pages and by MailAbortProc; starting or
// ending a box clears it.
bool g_abortFlag;
// Kept in a global so that the pointer given to StartDoc does not depend on the caller's buffer.
std::string g_printOutput;

// Closes the current page and opens the next. False means either a failure or a cancel, and only a
// cancel sets *aborted, so the caller can choose how to end the job.
bool PrintPage(HDC dc, bool* aborted)
{
    if (EndPage(dc) <= 0)
        return false;
    if (MailAbortRequested()) {
        *aborted = true;
        return false;
    }
    return StartPage(dc) > 0;
}

} // namespace

// Null or an empty path sends later jobs to the context's own port.
void MailSetPrintOutput(const char* path)
{
    g_printOutput = path ? path : "";
}

// Returns 1 only when the whole job was handed over, and 0 on failure or cancel. The page layout
// is worked out completely before any text is drawn.
int MailPrintMessage(HDC dc, MAILMSG* msg)
{
    if (!dc || !msg)
        return 0;
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "Text";
    doc.lpszOutput = g_printOutput.empty() ? nullptr : g_printOutput.c_str();
    if (StartDoc(dc, &doc) <= 0) {
        // The caller owns the context and deletes it once.
        MailBox(MAIL_OWNER_ACTIVE, MailString(IDS_CANTPRINT), MB_ICONSTOP);
        return 0;
    }
    if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        return 0;
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    if (lineHeight < 1)
        lineHeight = 1;
    // One row is held back: a height of 3000 with lines of 50 gives 60 - 1 = 59 rows.
    int rows = GetDeviceCaps(dc, VERTRES) / lineHeight - 1;
    // Dividing by the widest character keeps a line of the widest letters within the page; 80
    // columns stand in when the font reports no width.
    int columns = tm.tmMaxCharWidth > 0 ? GetDeviceCaps(dc, HORZRES) / tm.tmMaxCharWidth - 1 : 80;
    const char* header = msg->header ? (const char*)GlobalLock(msg->header) : nullptr;
    std::vector<PrintLine> lines;
    MailPrintLayout(header, msg, rows, columns, lines);
    if (header)
        GlobalUnlock(msg->header);
    // A single tab stop makes TabbedTextOut repeat it at every multiple. With an average width of
    // 20 the stops fall at 160, 320 and so on.
    int tab = 8 * (tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1);
    int page = 0;
    bool aborted = false;
    for (const PrintLine& line : lines) {
        // Page 0 is already open, so lines on pages 0, 0, 1 cause one page change, before the
        // third line.
        if (line.page != page) {
            if (!PrintPage(dc, &aborted)) {
                // A cancel discards the job, while a page that failed closes it with EndDoc.
                if (aborted)
                    AbortDoc(dc);
                else
                    EndDoc(dc);
                return 0;
            }
            page = line.page;
        }
        if (!line.text.empty())
            TabbedTextOutA(dc, 0, line.row * lineHeight, line.text.data(), (int)line.text.size(), 1, &tab, 0);
    }
    // The loop closes a page only when a later one begins, so the last page is still open here.
    if (EndPage(dc) <= 0) {
        AbortDoc(dc);
        return 0;
    }
    return EndDoc(dc) > 0 ? 1 : 0;
}

// ---- The abort box ---------------------------------------------------------------------

INT_PTR CALLBACK ABORT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_ABORT_TEXT, lParam ? (const char*)lParam : "");
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    // Every command counts as a cancel, whatever its id, including the IDCANCEL that
    // IsDialogMessage produces for Esc. The box stays open until MailAbortEnd.
    case WM_COMMAND:
        g_abortFlag = true;
        return TRUE;
    }
    return FALSE;
}

// Keeps the abort box responsive while a job is printing, by draining the message queue. Returning
// FALSE tells GDI to cancel the job.
BOOL CALLBACK MailAbortProc(HDC, int)
{
    if (!g_abortBox)
        return TRUE;
    MSG msg;
    while (!g_abortFlag && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Taking WM_QUIT off the queue would hide it from the main loop, so it is posted
            // again; leaving the loop at once avoids fetching it over and over.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (!IsDialogMessageA(g_abortBox, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return g_abortFlag ? FALSE : TRUE;
}

HWND MailAbortStart(HWND owner, const char* text, int templateId)
{
    // Cleared before the box exists, so that a cancel left from an earlier job cannot stop this
    // one.
    g_abortFlag = false;
    g_abortBox = TLCREATEDIALOGPARAM(g_app.module, MAKEINTRESOURCEA(templateId), owner, ABORT, (LPARAM)text);
    if (g_mail.frame)
        EnableWindow(g_mail.frame, FALSE);
    return g_abortBox;
}

void MailAbortEnd(HWND box)
{
    // The frame is enabled before the box is destroyed; otherwise Windows could not activate it
    // and might bring another program forward.
    if (g_mail.frame)
        EnableWindow(g_mail.frame, TRUE);
    if (box && IsWindow(box))
        DestroyWindow(box);
    // A handle other than the current box leaves g_abortBox alone.
    if (box == g_abortBox)
        g_abortBox = nullptr;
    g_abortFlag = false;
}

bool MailAbortRequested()
{
    return g_abortFlag;
}

// ---- Questions -------------------------------------------------------------------------

INT_PTR CALLBACK CONFIRMDELETE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const char* name = (const char*)lParam;
        // The flag travels beside the name: see MailConfirmDelete.
        bool several = name && name[std::strlen(name) + 1] == '1';
        std::string text = "\"" + MailQuestionName(name) + "\"?";
        SetDlgItemTextA(dialog, IDC_DELETE_TEXT, text.c_str());
        SendDlgItemMessageA(dialog, IDC_DELETE_ICON, STM_SETICON, (WPARAM)LoadIconA(nullptr, IDI_QUESTION), 0);
        EnableWindow(GetDlgItem(dialog, IDC_DELETE_YESTOALL), several);
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    }
    case WM_COMMAND:
        // The control's id is the dialog's result, so the button IDC_DELETE_YESTOALL returns 10701
        // from MailConfirmDelete.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The path appears as the caption. The result is the pressed control's id, such as 10901 for
// replace or 10902 for append.
INT_PTR CALLBACK CONFIRMOVERWRITE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, lParam ? (const char*)lParam : "");
        SendDlgItemMessageA(dialog, IDC_OVERWRITE_ICON, STM_SETICON, (WPARAM)LoadIconA(nullptr, IDI_QUESTION), 0);
        MailCentreWindow(dialog, nullptr);
        return TRUE;
    case WM_COMMAND:
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

int MailConfirmDelete(HWND owner, const char* name, int several)
{
    // One block: the name, its NUL, then the flag the old high word carried.
    std::string block = std::string(name ? name : "") + '\0' + (several ? '1' : '0');
    // The dialog is modal, so the local block outlives every use of its pointer. For the name abc
    // and several set, it holds abc, a NUL and '1', and the handler finds the flag at index 4.
    return (int)TLDIALOGBOXPARAM(g_app.module, MAKEINTRESOURCEA(IDD_CONFIRMDELETE), owner, CONFIRMDELETE,
                                 (LPARAM)block.c_str());
}

int MailConfirmOverwrite(HWND owner, const char* path)
{
    return (int)TLDIALOGBOXPARAM(g_app.module, MAKEINTRESOURCEA(IDD_CONFIRMOVERWRITE), owner, CONFIRMOVERWRITE,
                                 (LPARAM)path);
}
