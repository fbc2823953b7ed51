// The view class: construction with its placeholder pictures, the window
// class, the scroll sizes of a new page, the document it shows, and the one
// road by which a page gets there.
#include "view.h"
#include "docres.h"
#include "doccache.h"
#include "forms.h"
#include "hooks.h"
#include "loadmgr.h"
#include "loadstate.h"
#include "services.h"
#include "sgml.h"
#include "viewcmds.h"
#include "profile.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

// While this is set, LoadDocument hands its request to DeferLoad and EndBusy posts no call for
// pictures.
int16_t fetchingImages = 0;
int16_t repaintPending = 0;
// Set while LoadDocument works, so that a second load arriving in the meantime is refused.
int16_t loadBusy = 0;
HCURSOR currentCursor = nullptr;
int16_t loadToDiskMode = 0;
const char* referringAddress = nullptr;
int16_t privateAddress = 0;

namespace {

ViewHooks g_viewHooks;
// The address being loaded, as asked for, fragment included. Empty again once the load has ended
// either way.
CString g_loading;
// Addresses shown this run that carry a secret: a later visit (Back, the
// window history) keeps them out of the URL history too.
std::unordered_set<std::string> g_privateAddresses;

// The address a document has: an address names a place on its page only in
// the fragment, which the cache and the window history never hold.
CString withoutFragment(const CString& url, CString* fragment)
{
    int hash = url.ReverseFind('#');
    int slash = url.ReverseFind('/');
    if (fragment)
        fragment->Empty();
    if (hash < 0 || hash < slash)
        return url;
    if (fragment)
        *fragment = url.Mid(hash + 1);
    return url.Left(hash);
}

} // namespace

void View_setHooks(const ViewHooks* hooks)
{
    // The table is copied, so the caller's need not outlive the call. Null leaves every hook
    // empty, which is why callers test each one before using it.
    g_viewHooks = hooks ? *hooks : ViewHooks{};
}

const ViewHooks* View_hooks()
{
    return &g_viewHooks;
}

LPCSTR View_loadingAddress()
{
    // Points into the string itself, so it holds only until the next load changes it.
    return g_loading;
}

IMPLEMENT_DYNCREATE(CWinvindeView, CScrollView)

BEGIN_MESSAGE_MAP(CWinvindeView, CScrollView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_MESSAGE(WM_VIEW_LOAD_INLINE_IMAGES, OnLoadInlineImages)
    ON_MESSAGE(WM_VIEW_DEFERRED_LOAD, OnDeferredLoad)
    VIEW_COMMAND_ENTRIES
END_MESSAGE_MAP()

CWinvindeView::CWinvindeView()
{
    broken_.LoadBitmap(IDB_BROKEN_PICTURE);
    pending_.LoadBitmap(IDB_PENDING_PICTURE);
    BITMAP info;
    // The size comes from the pending picture, or from the broken one if the first did not load.
    // If neither did, placeholderSize_ keeps its initial value.
    CBitmap* sized = pending_.m_hObject ? &pending_ : &broken_;
    if (sized->m_hObject && sized->GetBitmap(&info))
        placeholderSize_ = CSize(info.bmWidth, info.bmHeight);
    redrawTime = View_readRedrawTime(Document_settingsFile());
}

CWinvindeView::~CWinvindeView()
{
    // The lines go first because they point into the document's elements. A document that has
    // already detached itself left a null pointer, and RemoveView is skipped.
    FreeLines();
    ReleaseFonts();
    if (CWinvindeDoc* doc = GetDocument())
        doc->RemoveView(this);
    for (HICON& icon : bullets_)
        if (icon) {
            DestroyIcon(icon);
            icon = nullptr;
        }
    delete sourceWindow;  // its window goes with it
    sourceWindow = nullptr;
}

BOOL CWinvindeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
    char grey[16] = "";
    Profile_getString("Main", "Grey Background", "yes", grey, sizeof grey, Document_settingsFile());
    int length = lstrlenA(grey);
    // The answer is judged by its length alone: "yes" and "true" give the grey page, "no" and
    // "false" the white one.
    BOOL greyPage = length == 3 || length == 4;
    // The redraw styles make each change of size invalidate the whole window, which OnSize relies
    // on to get the page laid out anew.
    cs.lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNWINDOW,
                                       ::LoadCursorA(nullptr, IDC_ARROW),
                                       (HBRUSH)::GetStockObject(greyPage ? LTGRAY_BRUSH : WHITE_BRUSH));
    return cs.lpszClass != nullptr;
}

int CWinvindeView::OnCreate(LPCREATESTRUCT lpcs)
{
    return CView::OnCreate(lpcs) == -1 ? -1 : 0;
}

void CWinvindeView::OnSize(UINT nType, int cx, int cy)
{
    CRect client;
    GetClientRect(&client);
    // The lines no longer fit this size. CScrollView would set its bars from the old page's
    // measures, so it is passed over and the paint that follows lays the page out.
    if (GetDocument() && (client.right != layoutWidth || client.bottom != layoutHeight)) {
        Default();
        return;
    }
    CScrollView::OnSize(nType, cx, cy);
}

void CWinvindeView::OnInitialUpdate()
{
    SetScrollSizes(MM_TEXT, CSize(10, 10));
}

void CWinvindeView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    CRect client;
    GetClientRect(&client);
    CWinvindeDoc* doc = GetDocument();
    // A page step is nine tenths of the window, which keeps some of the old text in sight.
    // CScrollView takes a tenth of that as the default line step: a height of 200 gives 180 and
    // 18.
    SetScrollSizes(MM_TEXT, doc ? CSize(doc->viewSize) : CSize(10, 10),
                   CSize(client.Width() * 9 / 10, client.Height() * 9 / 10), sizeDefault);
    CScrollView::OnUpdate(pSender, lHint, pHint);
}

BOOL CWinvindeView::OnScroll(int nBar, UINT nScrollCode)
{
    BOOL moved = CScrollView::OnScroll(nBar, nScrollCode);
    // Read after the base class has scrolled, so the document remembers the new place and not the
    // old one.
    if (CWinvindeDoc* doc = GetDocument())
        doc->scrollPosition = GetScrollPosition();
    return moved;
}

// Moves the view from one document to another, either of which may be null. Nothing is painted
// here; clearing the tracked size makes the next paint lay the page out. Setting the same document
// again is allowed and serves as a fresh start, with its form controls left visible.
BOOL CWinvindeView::SetDocument(CWinvindeDoc* doc)
{
    if (CWinvindeDoc* old = GetDocument()) {
        // Its controls are this view's children: they go with the page.
        if (old != doc)
            for (POSITION pos = old->forms.GetHeadPosition(); pos;)
                ((CInputForm*)old->forms.GetNext(pos))->HideControls();
        // RemoveView also clears the view's document pointer, so AddView below finds the view
        // free.
        old->RemoveView(this);
    }
    // The lines point into the old page's elements.
    FreeLines();
    if (doc)
        doc->AddView(this);
    findItem = nullptr;
    findNode = nullptr;
    findPosition = nullptr;
    ClearTracking();
    return TRUE;
}

// Takes a page from the cache or the network, shows it and scrolls to the fragment. The result is
// TRUE only when a page is shown and its fragment, if any, was found; a fragment that is missing
// gives FALSE although the new page is on the screen. Refusals come first, before any state is
// touched.
BOOL CWinvindeView::LoadDocument(CString url, BOOL toDisk, BOOL reload, int16_t passOn, CString* diskFile)
{
    const BOOL framed = Document_mainWindow() != nullptr;
    if (framed && g_viewHooks.inPrintPreview && g_viewHooks.inPrintPreview())
        return ErrorBox_showId(IDS_EXIT_PREVIEW, FALSE);
    // Asked before loadBusy is set, so a deferred request does not block the load that will later
    // carry it out.
    if (fetchingImages)
        return DeferLoad(url, toDisk, reload, passOn, diskFile);
    if (loadBusy)
        return ErrorBox_showId(IDS_ALREADY_LOADING, FALSE);

    // From here on every way out goes through EndBusy, which clears the flag and restores the
    // cursor. A new return must do the same, or all later loads are refused.
    loadBusy = 1;
    // A cancel of the image transfer this load was deferred for is spent.
    cancelRequested = 0;
    transferState.byteCount = 0;
    HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    currentCursor = ::GetCursor();
    if (framed && g_viewHooks.showBusy)
        g_viewHooks.showBusy(TRUE);
    // Saving shows no page, so the answer is FALSE however it went.
    if (toDisk) {
        SaveToDisk(url, diskFile);
        EndBusy(previous);
        return FALSE;
    }
    DocumentSource_clear();
    // A bare "#name" means the page on the screen: it is searched without touching cache, network
    // or history.
    if (!url.IsEmpty() && url[0] == '#') {
        BOOL found = ScrollToName(url.Mid(1));
        EndBusy(previous);
        return found;
    }
    g_loading = url;

    // The cache and the history know documents, whose addresses have no
    // fragment; the fragment only scrolls the page once it is shown.
    CString fragment;
    const CString address = withoutFragment(url, &fragment);
    CWinvindeDoc* doc = nullptr;
    // The cache is asked for plain GET requests alone; the answer to another method depends on
    // more than the address.
    if (requestMethod == REQUEST_GET) {
        if (reload) {
            CWinvindeDoc* shown = GetDocument();
            // The view must let go of the page before the cache drops it. The address has lost its
            // fragment by now, so reloading "a#b" also matches a shown "a".
            if (shown && shown->GetAddress() && address == shown->GetAddress())
                SetDocument(nullptr);
            DocCache_removeByUrl(address);
        } else {
            doc = DocCache_findByUrl(address, 1);
        }
    }
    if (doc) {
        if (framed && doc->GetAddress() && Document_frameHooks()->AddWindowHistory)
            Document_frameHooks()->AddWindowHistory(doc->GetAddress());
    } else {
        // A HEAD request fetches no page to show, so it leaves the history alone and ends below
        // even when it succeeds.
        const BOOL lookahead = requestMethod == REQUEST_HEAD;
        const BOOL history = framed && !lookahead;
        if (history && g_viewHooks.historyLoadStarts)
            g_viewHooks.historyLoadStarts(address);
        // Read before the load starts, as the mark that tells its pages from older ones.
        const uint32_t firstMade = DocCache_serial();
        int loaded = Access_loadAddress(address, passOn, nullptr);
        if (history && g_viewHooks.historyLoadEnded)
            g_viewHooks.historyLoadEnded();
        loadBusy = 0;
        if (!loaded || lookahead) {
            if (!lookahead) {
                // A failed load may have left an entry for this address. It is removed so that the
                // next visit does not find it in the cache.
                DocCache_removeByUrl(address);
                if (framed && g_viewHooks.DropWindowHistory)
                    g_viewHooks.DropWindowHistory(address);
            }
            g_loading.Empty();
            EndBusy(previous);
            return FALSE;
        }
        // Only a page this load made is shown: a clip, a viewer or a mail
        // makes none, and what is pending then is an older cache hit.
        const DocCacheEntry* pending = DocCache_pending();
        // With a mark of 12, a pending entry numbered 11 was there before and is not shown; 12 or
        // higher came from this load.
        if (pending && pending->serial >= firstMade)
            doc = DocCache_settlePending();
    }
    g_loading.Empty();
    if (!doc) {
        EndBusy(previous);
        return FALSE;
    }

    // Entered before the history test below, so this very visit is kept out too. The set is not
    // emptied here, so later visits without the flag are kept out as well.
    if (privateAddress && doc->GetAddress())
        g_privateAddresses.insert(doc->GetAddress());
    if (framed && doc->GetAddress() && g_viewHooks.UrlHistory_noteVisit &&
        !g_privateAddresses.count(doc->GetAddress())) {
        // An untitled page goes into the history under its address.
        CString title = doc->GetTitle();
        g_viewHooks.UrlHistory_noteVisit(title.IsEmpty() ? doc->GetAddress() : (LPCSTR)title, doc->GetAddress());
    }
    SetDocument(doc);
    if (framed && g_viewHooks.ResetCaption)
        g_viewHooks.ResetCaption();
    // The bars may still be measured for another page, so this position is provisional until the
    // layout that ClearTracking forces.
    ScrollToPosition(doc->scrollPosition);
    ClearTracking();
    if (framed && g_viewHooks.validateFrame)
        g_viewHooks.validateFrame();

    if (fragment.IsEmpty()) {
        EndBusy(previous);
        Repaint();
        return TRUE;
    }
    Repaint();
    // Follows the repaint because the search goes through laid out lines.
    BOOL found = ScrollToName(fragment);
    EndBusy(previous);
    return found;
}

void CWinvindeView::Repaint()
{
    if (!m_hWnd)
        return;
    // UpdateWindow paints at once instead of waiting for the message loop, so the lines exist when
    // this returns, provided the window is visible.
    Invalidate(TRUE);
    UpdateWindow();
}

// Finds the place in two steps: first an item whose own element bears the name, then, for a name
// without an item, the next item in page order. Both need lines laid out for the current size,
// which is seen to first.
BOOL CWinvindeView::ScrollToName(const CString& name)
{
    CWinvindeDoc* doc = GetDocument();
    CRect client;
    GetClientRect(&client);
    // A window that paints nothing (hidden, iconic) still has a page to search.
    for (int i = 0; doc && i < 2 && (layoutWidth != client.right || layoutHeight != client.bottom); ++i)
        UpdateWindow();
    // Drawing straight into a client DC forces the layout that no paint message brought.
    if (doc && (layoutWidth != client.right || layoutHeight != client.bottom)) {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        OnDraw(&dc);
    }
    LineItem* target = nullptr;
    for (LineNode* node = lineList; node && !target; node = node->next)
        for (LineItem* item = node->line; item && !target; item = item->next)
            if (item->element && item->element->anchorName && *item->element->anchorName == name)
                target = item;
    if (!target && doc) {
        // A name on an empty element (<A NAME=x></A>) has no item of its
        // own: the first item after it in the page stands for it.
        std::unordered_map<const CHyperTextObj*, size_t> order;
        // SIZE_MAX means the name is nowhere on the page, and then no line is searched.
        size_t named = SIZE_MAX;
        size_t n = 0;
        for (const CHyperTextObj* e = doc->firstElement; e; e = e->next, ++n) {
            order[e] = n;
            if (named == SIZE_MAX && e->anchorName && *e->anchorName == name)
                named = n;
        }
        for (LineNode* node = lineList; node && !target && named != SIZE_MAX; node = node->next)
            for (LineItem* item = node->line; item && !target; item = item->next) {
                auto at = order.find(item->element);
                // If the name sits on element 7, the first item that is not empty and belongs to
                // element 7 or later is taken. Items whose element is not in the page's list are
                // passed over.
                if (item->kind != LINE_ITEM_EMPTY && at != order.end() && at->second >= named)
                    target = item;
            }
    }
    if (target) {
        // Only the vertical position changes. It is held to the page's height, and the place
        // actually reached is then stored in the document.
        long top = std::min<long>(target->bounds.top, GetTotalSize().cy);
        ScrollToPosition(CPoint(GetScrollPosition().x, (int)top));
        if (doc)
            doc->scrollPosition = GetScrollPosition();
        loadBusy = 0;
        Repaint();
        return TRUE;
    }
    // A name typed at any length is shown in a box of a readable size.
    CString shown = name.GetLength() > 200 ? name.Left(200) + "..." : name;
    CString text;
    text.Format("Failed to find internal anchor \"%s\"!", (LPCSTR)shown);
    MessageBox(text, "Load Document", MB_OK);
    Repaint();
    return FALSE;
}

// The common end of a load, whether it succeeded or not. The previous cursor is the one
// LoadDocument replaced at its start.
void CWinvindeView::EndBusy(HCURSOR previous)
{
    loadBusy = 0;
    if (Document_mainWindow() && g_viewHooks.showBusy)
        g_viewHooks.showBusy(FALSE);
    ::SetCursor(previous);
    currentCursor = previous;
    if (sourceWindow && sourceWindow->m_hWnd) {
        sourceWindow->Invalidate();
        sourceWindow->UpdateWindow();
    }
    // Pictures whose fetch waited for this load are served now.
    CWinvindeDoc* doc = GetDocument();
    // Posted, not sent, so the pictures are fetched from the message loop after the load has
    // returned to its caller.
    if (doc && !fetchingImages && !doc->pendingImages.IsEmpty() && m_hWnd)
        PostMessage(WM_VIEW_LOAD_INLINE_IMAGES, 0, (LPARAM)doc);
}

// Lets go of a document without calling back into it, unlike SetDocument. The lines must be freed
// here because they point into its elements.
void CWinvindeView::DetachDocument()
{
    FreeLines();
    m_pDocument = nullptr;
    findItem = nullptr;
    findNode = nullptr;
    findPosition = nullptr;
    ClearTracking();
}

void CWinvindeView::ClearTracking()
{
    // No client area measures -1, so the next comparison with the window's size fails and brings a
    // new layout.
    layoutWidth = -1;
    layoutHeight = -1;
}

// Everything that refers to laid out lines goes together: the regions, the list and the find
// position. Dropping just the list would leave the others pointing at freed items. Calling it
// twice is harmless to the members it has reset.
void CWinvindeView::FreeLines()
{
    anchorRegions.RemoveAll();
    imageRegions.RemoveAll();
    LineList_free(lineList);
    lineList = nullptr;
    lines_.clear();
    findItem = nullptr;
    findNode = nullptr;
    findPosition = nullptr;
}

CBitmap* CWinvindeView::Placeholder(BOOL broken)
{
    if (broken || !pending_.m_hObject)
        return &broken_;
    return &pending_;
}

// Returns the style's own font, or a variant made once and kept in styleFonts_. The caller owns
// none of them: variants last until ReleaseFonts. The cache goes by the style's pointer and flags,
// so a changed logFont is not noticed before then.
HFONT CWinvindeView::StyleFont(StyleRecord* style, uint16_t flags)
{
    if (!style)
        return nullptr;
    // Other bits are masked off, so they cannot cause several copies of the same font.
    flags &= CHAR_BOLD | CHAR_ITALIC | CHAR_UNDERLINE;
    if (flags == 0)
        return style->screenFont;
    // The anchor font is for underline alone; bold with underline gets a variant of its own.
    if (flags == CHAR_UNDERLINE && style->anchorFont)
        return style->anchorFont;
    for (const StyleFontEntry& entry : styleFonts_)
        if (entry.style == style && entry.flags == flags)
            return entry.font;
    LOGFONTA font = style->logFont;
    if (flags & CHAR_BOLD)
        font.lfWeight = 700;
    if (flags & CHAR_ITALIC)
        font.lfItalic = 1;
    if (flags & CHAR_UNDERLINE)
        font.lfUnderline = 1;
    HFONT made = CreateFontIndirectA(&font);
    // The plain font steps in when creation fails. It is not cached, so the next call tries again.
    if (!made)
        return style->screenFont;
    styleFonts_.push_back({style, flags, made});
    return made;
}

const CWinvindeView::FontMetrics& CWinvindeView::Metrics(CDC* dc, HFONT font)
{
    // Selected even when the measures are known: callers get the font in the DC as well, and must
    // put the old one back themselves.
    dc->SelectObject(font);
    for (const FontMetrics& known : metrics_)
        if (known.font == font)
            return known;
    TEXTMETRICA tm = {};
    dc->GetTextMetrics(&tm);
    // The first height includes the space between lines, the second does not. The width is at
    // least 1, even when the metrics could not be read and are all zero.
    metrics_.push_back({font, (int)(tm.tmHeight + tm.tmExternalLeading), (int)tm.tmHeight,
                        tm.tmAveCharWidth > 0 ? (int)tm.tmAveCharWidth : 1});
    return metrics_.back();
}

void CWinvindeView::ReleaseFonts()
{
    // The variants must not be selected in a DC at this point. The metrics go with them because
    // they are found by font handle, and Windows may give a freed handle's value to a new font.
    for (const StyleFontEntry& entry : styleFonts_)
        DeleteObject(entry.font);
    styleFonts_.clear();
    metrics_.clear();
}
