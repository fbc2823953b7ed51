// The view's commands and keys: Reload, Load To Disk Mode, Autoload Inline
// Images, Home, Find with its Find Next steps, Open URL, Open Local File,
// Anchor Cursor, Save, Document Source, the notice and Extended News
// Listing; the cursor of a load and the colours of form controls.
#include "view.h"
#include "viewcmds.h"
#include "dialogres.h"
#include "compose.h"
#include "dialogs.h"
#include "docres.h"
#include "funnel.h"
#include "hooks.h"
#include "options.h"
#include "qorvdlres.h"
#include "services.h"
#include "sourcedlg.h"
#include "profile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Turns menu commands and keys into page loads, searches, option changes and dialogs. Nearly every
// way to a new page ends in LoadDocument, with loadToDiskMode passed along as its disk flag; Back
// and Forward go to the main window instead. Find keeps its place in three view fields that point
// into the laid-out lines, and FindString hands them to Find_next and stores back what it returns.
// Toggles flip a global flag, which their update handlers read back as the menu check mark.
// Commands that neither the view nor its base handles are offered to the page's forms.
int32_t redrawTime = 1500;

namespace {

// The last address typed into Open URL, kept for the whole run.
CString g_lastOpenUrl;

LPCSTR settings()
{
    return Document_settingsFile();
}

bool mainWindowExists()
{
    return Document_mainWindow() != nullptr;
}

// Whether `text` matches at `at` over its whole length, case-blind.
bool matchesAt(const char* at, const char* text, size_t length)
{
    // The terminator test comes first, so a text longer than what is left at `at` fails there and
    // nothing past the end is read. The casts keep characters above 127 from reaching tolower as
    // negative values, which it does not accept.
    for (size_t i = 0; i < length; ++i) {
        if (!at[i])
            return false;
        if (std::tolower((unsigned char)at[i]) != std::tolower((unsigned char)text[i]))
            return false;
    }
    return true;
}

// A case-sensitive search of the rest of an element's text: the element is
// searched once per Find Next and the answer kept for its other runs, so a
// long paragraph of many lines is not searched again for every line.
struct ElementSearch {
    // While an entry stands, no match starts between `from` and `found`; a null `found` means
    // there is none from `from` to the end of the string.
    const char* from = nullptr;
    const char* found = nullptr;
    const void* element = nullptr;
};

} // namespace

// The setting is in seconds and the result in milliseconds: "2.5" gives 2500, and without a
// setting "1.5" gives the same 1500 that redrawTime starts with. The cap comes before the
// multiplication, so the largest result is 10000000, well inside an int32_t.
int32_t View_readRedrawTime(LPCSTR file)
{
    char text[32] = "";
    Profile_getString("Main", "Redraw Time", "1.5", text, sizeof text, file);
    // The Configuration dialog keeps the text as typed and takes 10000 s at most.
    return (int32_t)(std::min(ParseClampedFloat(text), 10000.0f) * 1000.0);
}

std::string View_fileAddress(LPCSTR path, bool lower)
{
    std::string address = path ? path : "";
    if (lower)
        for (char& c : address)
            c = (char)std::tolower((unsigned char)c);
    size_t colon = address.find(':');
    if (colon != std::string::npos)
        address[colon] = '|';
    for (char& c : address)
        if (c == '\\')
            c = '/';
    return "file:///" + address;
}

// Walks item by item from `place` and returns the item in which the next match starts, leaving
// `place` just behind the start of that match for the following call. When the lines run out, or
// `text` is null or empty, `place` is cleared and null returned, so the caller's next search
// begins at the top.
LineItem* Find_next(FindPlace& place, const char* text, bool matchCase)
{
    const size_t length = text ? std::strlen(text) : 0;
    ElementSearch cache;
    while (place.node && place.item && length > 0) {
        LineItem* item = place.item;
        if (place.position && item->text) {
            const char* run = item->text;
            const char* runEnd = run + std::max<int32_t>(item->length, 0);
            const char* match = nullptr;
            if (matchCase) {
                // The kept answer serves a later run only if that run starts at or after `from`
                // and not beyond `found`. With a match at offset 250 and runs of 80 characters,
                // one strstr from offset 0 answers for the runs at 0, 80, 160 and 240, and only
                // the last accepts it.
                const bool known = cache.element == item->element && place.position >= cache.from &&
                                   (!cache.found || cache.found >= place.position);
                if (!known) {
                    cache.element = item->element;
                    cache.from = place.position;
                    cache.found = std::strstr(place.position, text);
                }
                match = cache.found;
            } else {
                const int initial = std::tolower((unsigned char)text[0]);
                // Only the start of a match has to lie inside the run; matchesAt may read on past
                // runEnd, so a phrase broken over two lines is found in the line where it begins.
                for (const char* at = place.position; at < runEnd && *at; ++at)
                    if (std::tolower((unsigned char)*at) == initial && matchesAt(at, text, length)) {
                        match = at;
                        break;
                    }
            }
            // strstr looks through the rest of the string, so its match may belong to a later run;
            // such a match is left for that run's own turn.
            if (match && match >= run && match - run < item->length) {
                // One character on, not the whole match, so overlapping matches count: "aa" in
                // "aaa" is found at 0 and then at 1.
                place.position = match + 1;
                return item;
            }
        }
        // The next item of the line, or the first of the next line.
        if (item->next) {
            place.item = item->next;
        } else {
            place.node = place.node->next;
            place.item = place.node ? place.node->line : nullptr;
        }
        // An item without text leaves this null, and the next pass then steps over it.
        place.position = place.item ? place.item->text : nullptr;
    }
    place = FindPlace{};
    return nullptr;
}

// Commands

void CWinvindeView::OnReload()
{
    CWinvindeDoc* doc = GetDocument();
    if (doc && doc->GetAddress())
        LoadDocument(doc->GetAddress(), loadToDiskMode, TRUE, 0, nullptr);
}

void CWinvindeView::OnUpdateHasAddress(CCmdUI* pCmdUI)
{
    CWinvindeDoc* doc = GetDocument();
    pCmdUI->Enable(doc && doc->GetAddress());
}

// Changes nothing on the page shown; the flag takes effect at the next Reload, Home, Open or file
// drop, which pass it to LoadDocument.
void CWinvindeView::OnLoadToDisk()
{
    loadToDiskMode = loadToDiskMode ? 0 : 1;
}

void CWinvindeView::OnUpdateLoadToDisk(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(loadToDiskMode ? 1 : 0);
}

void CWinvindeView::OnAutoloadImages()
{
    browserOptions.flags ^= OPT_INLINE_IMAGES;
    // Switching off only clears the flag, and pictures already shown stay. Switching on needs the
    // new layout, and UpdateWindow makes that paint happen now instead of when the queue is next
    // idle.
    if (browserOptions.flags & OPT_INLINE_IMAGES) {
        // Laid out anew, the page queues its pictures and fetches them.
        ClearTracking();
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CWinvindeView::OnUpdateAutoloadImages(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck((browserOptions.flags & OPT_INLINE_IMAGES) ? 1 : 0);
}

// The address is read from the settings at each use, as OnUpdateHome also does, so a changed home
// page counts at once. An empty one does nothing.
void CWinvindeView::OnHome()
{
    char home[257] = "";
    Profile_getString("Main", "Home Page", "", home, sizeof home, settings());
    if (*home)
        LoadDocument(home, loadToDiskMode, FALSE, 0, nullptr);
}

void CWinvindeView::OnUpdateHome(CCmdUI* pCmdUI)
{
    char home[257] = "";
    Profile_getString("Main", "Home Page", "", home, sizeof home, settings());
    pCmdUI->Enable(*home != '\0');
}

void CWinvindeView::OnFind()
{
    if (findDialog && findDialog->m_hWnd) {
        findDialog->SetFocus();
        return;
    }
    // The dialog is modeless and MFC deletes the object when its window is destroyed, so it has to
    // come from the heap and FindClosed only drops the pointer.
    findDialog = new CFindReplaceDialog;
    if (!findDialog->Create(TRUE, "", nullptr, FR_HIDEUPDOWN | FR_HIDEWHOLEWORD, nullptr)) {
        // No window: nothing deletes the object but this.
        delete findDialog;
        findDialog = nullptr;
    }
}

void CWinvindeView::OnUpdateFind(CCmdUI* pCmdUI)
{
    CWinvindeDoc* doc = GetDocument();
    pCmdUI->Enable(doc && doc->GetAddress() && !loadBusy);
}

void CWinvindeView::FindClosed()
{
    findDialog = nullptr;
    ResetFind();
}

// The three fields point into the line list and its text, so they must be cleared whenever those
// lines are freed, or the next Find step would follow dangling pointers.
void CWinvindeView::ResetFind()
{
    findItem = nullptr;
    findNode = nullptr;
    findPosition = nullptr;
}

void CWinvindeView::FindString(BOOL matchCase, LPCSTR text)
{
    // A null findItem means no search is under way: a new page, a reset, or the last step having
    // reached the end. The search then starts at the first line, so Find Next after the end
    // message wraps round.
    if (!findItem && lineList) {
        findNode = lineList;
        findItem = lineList->line;
        findPosition = findItem ? findItem->text : nullptr;
    }
    if (!findItem || !lineList) {
        Funnel_MessageBox(m_hWnd, "Failed to find any data in document!", "Find operation", MB_ICONEXCLAMATION);
        return;
    }
    FindPlace place{findNode, findItem, findPosition};
    LineItem* found = Find_next(place, text, matchCase != FALSE);
    findNode = place.node;
    findItem = place.item;
    findPosition = place.position;
    if (found) {
        long top = std::min<long>(found->bounds.top, GetTotalSize().cy);
        ScrollToPosition(CPoint(GetScrollPosition().x, (int)top));
        // Read back after the scroll, so the document keeps the position the view really took.
        if (CWinvindeDoc* doc = GetDocument())
            doc->scrollPosition = GetScrollPosition();
        return;
    }
    // Owned by the Find dialog when that is open, so the box comes up in front of it.
    HWND owner = findDialog && findDialog->m_hWnd ? findDialog->m_hWnd : m_hWnd;
    Funnel_MessageBox(owner, "Reached end of document!", "Find String", MB_OK);
}

void CWinvindeView::OnOpenUrl()
{
    if (loadBusy) {
        ErrorBox_showId(IDS_ALREADY_LOADING, 0);
        return;
    }
    CTextEntryDlg dlg(this, "Open URL", g_lastOpenUrl, IDD_TEXT_ENTRY_HELP, HELP_CONTEXT_OPEN_URL);
    if (dlg.DoModal() != IDOK)
        return;
    g_lastOpenUrl = dlg.m_text;
    CString address = g_lastOpenUrl;
    address.TrimRight();
    address.TrimLeft();
    // The trimmed form is what the dialog offers next time; Cancel returns earlier and keeps the
    // previous address.
    g_lastOpenUrl = address;
    LoadDocument(address, loadToDiskMode, FALSE, 0, nullptr);
}

void CWinvindeView::OnOpenLocalFile()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "HTML Files (*.htm)|*.htm;*.html|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", this);
    dlg.m_ofn.lpstrTitle = "Open Local File";
    Document_setDialogHelpContext(HELP_CONTEXT_OPEN_LOCAL);
    const int answer = dlg.DoModal();
    // Reset before the answer is looked at, so a cancelled dialog does not leave its help context
    // behind.
    Document_setDialogHelpContext(0);
    if (answer != IDOK)
        return;
    LoadDocument(View_fileAddress(dlg.GetPathName(), true).c_str(), loadToDiskMode, FALSE, 0, nullptr);
}

void CWinvindeView::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CWinvindeView::OnAnchorCursor()
{
    browserOptions.flags ^= OPT_ANCHOR_CURSOR;
}

void CWinvindeView::OnUpdateAnchorCursor(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck((browserOptions.flags & OPT_ANCHOR_CURSOR) ? 1 : 0);
}

void CWinvindeView::OnCommand32820() {}

void CWinvindeView::OnFileSave()
{
    Funnel_MessageBox(m_hWnd, "This feature is not yet implemented.", "QOR Vindel", MB_ICONHAND);
}

// The source window is made once, hidden, and kept in sourceWindow; later calls only show, repaint
// and activate it. After a failed creation the field stays null, so the next call tries again.
void CWinvindeView::OnDocumentSource()
{
    if (!sourceWindow) {
        auto* source = new CSourceDlg(this);
        if (!source->CreateHidden()) {
            delete source;
            return;
        }
        sourceWindow = source;
    }
    sourceWindow->ShowWindow(SW_SHOW);
    sourceWindow->Invalidate();
    sourceWindow->UpdateWindow();
    sourceWindow->SetActiveWindow();
}

void CWinvindeView::OnShowNotice()
{
    CNoticeDlg(IDD_NOTICE, this).DoModal();
}

std::string View_supportAddress(LPCSTR settingsFile)
{
    char address[256] = "";
    Profile_getString("Mail", "Support Address", VIEW_SUPPORT_ADDRESS, address, sizeof address, settingsFile);
    return address;
}

// Sender, recipient and subject are filled in before the window is created. An empty Default Title
// leaves the subject untouched.
void CWinvindeView::OnMailDevelopers()
{
    auto* compose = new CComposeDlg(AfxGetMainWnd(), COMPOSE_MAIL);
    compose->SetSender(Smtp_sendMessage);
    compose->SetRecipient(View_supportAddress(settings()).c_str());
    char title[257] = "";
    Profile_getString("Mail", "Default Title", "", title, sizeof title, settings());
    if (title[0])
        compose->SetSubject(title);
    compose->CreateWindowed();
}

// Unlike the other toggles here, this one is written to the settings at once, from the flag's new
// value.
void CWinvindeView::OnExtendedNews()
{
    browserOptions.flags ^= OPT_EXTENDED_NEWS;
    const bool on = (browserOptions.flags & OPT_EXTENDED_NEWS) != 0;
    Profile_writeString("Main", "Extended News Parsing", on ? "yes" : "no", settings());
}

void CWinvindeView::OnUpdateExtendedNews(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck((browserOptions.flags & OPT_EXTENDED_NEWS) ? 1 : 0);
}

// Keys, cursor, colours, command routing

void CWinvindeView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!mainWindowExists()) {
        CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // Key codes are virtual keys, so 'R' stands for the key with or without Shift. Letters act and
    // return; the scrolling keys only choose a code for the shared call at the end.
    UINT scroll;
    switch (nChar) {
    case 'R': OnReload(); return;
    case 'B': ::SendMessageA(Document_mainWindow(), WM_COMMAND, ID_NAV_BACK, 0); return;
    case 'F': ::SendMessageA(Document_mainWindow(), WM_COMMAND, ID_NAV_FORWARD, 0); return;
    case 'H': OnHome(); return;
    case VK_PRIOR: scroll = SB_PAGEUP; break;
    case VK_NEXT: scroll = SB_PAGEDOWN; break;
    case VK_END: scroll = SB_BOTTOM; break;
    case VK_HOME: scroll = SB_TOP; break;
    case VK_UP: scroll = SB_LINEUP; break;
    case VK_DOWN: scroll = SB_LINEDOWN; break;
    default: CScrollView::OnKeyDown(nChar, nRepCnt, nFlags); return;
    }
    // A null scroll bar stands for the window's own bar, so keys take the same path through
    // OnScroll as the mouse does.
    OnVScroll(scroll, 0, nullptr);
}

HBRUSH CWinvindeView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Check boxes and radio buttons ask as static controls on Win32: every
    // button of the page's forms (the view's only child buttons) is grey.
    BOOL button = nCtlColor == CTLCOLOR_BTN;
    if (!button && pWnd && pWnd->m_hWnd && ::GetParent(pWnd->m_hWnd) == m_hWnd) {
        char name[16] = "";
        ::GetClassNameA(pWnd->m_hWnd, name, sizeof name);
        button = lstrcmpiA(name, "Button") == 0;
    }
    // The text background must match the light grey brush returned below, or captions would stand
    // in boxes of another colour. Both brushes are stock objects, which nobody has to delete.
    if (button && pDC)
        pDC->SetBkColor(RGB(192, 192, 192));
    return (HBRUSH)::GetStockObject(button ? LTGRAY_BRUSH : WHITE_BRUSH);
}

BOOL CWinvindeView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CScrollView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinvindeDoc* doc = GetDocument();
    if (!doc)
        return FALSE;
    // Forms are asked in list order and the first to handle the message ends the search. The class
    // test comes before the cast because the list holds plain CObject pointers.
    for (POSITION pos = doc->forms.GetHeadPosition(); pos;) {
        CObject* form = doc->forms.GetNext(pos);
        if (form && form->IsKindOf(RUNTIME_CLASS(CCmdTarget)) &&
            ((CCmdTarget*)form)->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return FALSE;
}

void CWinvindeView::OpenFileOrUrl(HDROP drop)
{
    char name[MAX_PATH] = "";
    // The name is copied out before DragFinish frees the drop, and the drop is freed before the
    // length test, so a refused name releases it too. The path keeps its case here, unlike one
    // chosen in Open Local File.
    UINT n = ::DragQueryFileA(drop, 0, name, sizeof name);
    ::DragFinish(drop);
    if (n == 0 || n >= sizeof name)
        return;
    LoadDocument(View_fileAddress(name, false).c_str(), loadToDiskMode, FALSE, 0, nullptr);
}
