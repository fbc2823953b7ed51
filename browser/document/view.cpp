// The view class: construction with its placeholder pictures, the window
// class, the scroll sizes of a new page, and the document it shows.
#include "view.h"
#include "docres.h"
#include "hooks.h"

#include <cstring>

int16_t fetchingImages = 0;
int16_t repaintPending = 0;

IMPLEMENT_DYNCREATE(CWinvindeView, CScrollView)

BEGIN_MESSAGE_MAP(CWinvindeView, CScrollView)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CWinvindeView::CWinvindeView()
{
    broken_.LoadBitmap(IDB_BROKEN_PICTURE);
    pending_.LoadBitmap(IDB_PENDING_PICTURE);
    BITMAP info;
    CBitmap* sized = pending_.m_hObject ? &pending_ : &broken_;
    if (sized->m_hObject && sized->GetBitmap(&info))
        placeholderSize_ = CSize(info.bmWidth, info.bmHeight);
}

CWinvindeView::~CWinvindeView()
{
    FreeLines();
    ReleaseFonts();
    if (CWinvindeDoc* doc = GetDocument())
        doc->RemoveView(this);
    for (HICON& icon : bullets_)
        if (icon) {
            DestroyIcon(icon);
            icon = nullptr;
        }
}

BOOL CWinvindeView::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
    char grey[16] = "";
    GetPrivateProfileStringA("Main", "Grey Background", "yes", grey, sizeof grey, Document_settingsFile());
    int length = lstrlenA(grey);
    BOOL greyPage = length == 3 || length == 4;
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
    SetScrollSizes(MM_TEXT, doc ? CSize(doc->viewSize) : CSize(10, 10),
                   CSize(client.Width() * 9 / 10, client.Height() * 9 / 10), sizeDefault);
    CScrollView::OnUpdate(pSender, lHint, pHint);
}

BOOL CWinvindeView::OnScroll(int nBar, UINT nScrollCode)
{
    BOOL moved = CScrollView::OnScroll(nBar, nScrollCode);
    if (CWinvindeDoc* doc = GetDocument())
        doc->scrollPosition = GetScrollPosition();
    return moved;
}

BOOL CWinvindeView::SetDocument(CWinvindeDoc* doc)
{
    if (CWinvindeDoc* old = GetDocument())
        old->RemoveView(this);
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
    layoutWidth = -1;
    layoutHeight = -1;
}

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

HFONT CWinvindeView::StyleFont(StyleRecord* style, uint16_t flags)
{
    if (!style)
        return nullptr;
    flags &= CHAR_BOLD | CHAR_ITALIC | CHAR_UNDERLINE;
    if (flags == 0)
        return style->screenFont;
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
    if (!made)
        return style->screenFont;
    styleFonts_.push_back({style, flags, made});
    return made;
}

const CWinvindeView::FontMetrics& CWinvindeView::Metrics(CDC* dc, HFONT font)
{
    dc->SelectObject(font);
    for (const FontMetrics& known : metrics_)
        if (known.font == font)
            return known;
    TEXTMETRICA tm = {};
    dc->GetTextMetrics(&tm);
    metrics_.push_back({font, (int)(tm.tmHeight + tm.tmExternalLeading), (int)tm.tmHeight,
                        tm.tmAveCharWidth > 0 ? (int)tm.tmAveCharWidth : 1});
    return metrics_.back();
}

void CWinvindeView::ReleaseFonts()
{
    for (const StyleFontEntry& entry : styleFonts_)
        DeleteObject(entry.font);
    styleFonts_.clear();
    metrics_.clear();
}
