// The browser's view: a scrolling window in which the current document is
// laid out and painted, with the rectangles the mouse can hit.
#pragma once
#include "afxwin.h"
#include "afxdlgs.h"
#include "document.h"
#include "hitregion.h"
#include "layout.h"

#include <cstdint>
#include <vector>

// The view's load state, shared with the image fetching and the loads.
extern int16_t fetchingImages;  // the inline-image fetch loop is running
extern int16_t repaintPending;  // an inline image arrived since the last repaint
extern int16_t loadBusy;        // a load is being set up or runs: another is refused
extern HCURSOR currentCursor;   // the view's cursor; the wait cursor while a load runs
extern int16_t loadToDiskMode;  // Options > Load To Disk Mode
extern const char* referringAddress;  // the page a followed link is on, or null
// Set while the address loaded carries a secret (a form's password sent by
// GET): the page shown is not noted in the URL history, which is stored.
extern int16_t privateAddress;
extern int32_t redrawTime;      // ms between repaints while pictures arrive; 0: after each
// The address the running load asked for (empty when none).
LPCSTR View_loadingAddress();

class CWinvindeView;
// The picture of `element` fetched now (0: it holds a decoded picture) or
// a placeholder given (1). Nothing is fetched while a load runs.
int InlineImage_fetch(CHyperTextObj* element, CWinvindeView* view, CDC* dc);
// `image` given a copy of a picture of the same source already decoded on
// this page (from `firstElement` on) or in the cache, or a built-in icon: 1.
int InlineImage_reuse(CHyperTextObj* firstElement, CMyImage* image);
// Whether two picture sources are the same by lstrcmpA (by lstrcmpiA when
// `ignoreCase`), told without the system's compare for plain ASCII text:
// a layout compares every picture with every other.
BOOL InlineImage_sameSource(LPCSTR a, LPCSTR b, BOOL ignoreCase);
// Draws a GIF or XBM picture from the rows its bitmap was made of, as that
// bitmap shows them, at (x, y) of a window's DC: FALSE when it has no such
// rows or `dc` is no window's. Selecting a bitmap into a DC asks the
// display for its depth under Wine (three server round trips per picture
// and paint); drawing the rows asks nothing.
BOOL InlineImage_drawRows(CDC* dc, int x, int y, CMyImage* image);
// A DOS 8.3 name for saving the document of `url`; n > 0 makes it the n-th
// variant (base cut shorter, n appended).
CString NewsUrl_localFile(CString url, int16_t n);
// The save dialog (help context 0xC01A): 1 and the chosen path after OK.
int View_saveFileDialog(LPCSTR defaultName, char* chosen, int size);


// Private messages of the view.
#define WM_VIEW_LOAD_INLINE_IMAGES (WM_USER + 0x65)  // lParam: the document whose images to fetch
#define WM_VIEW_DEFERRED_LOAD (WM_USER + 0x66)  // lParam: the deferred request
#define VIEW_REDRAW_TIMER 1001

class CWinvindeView : public CScrollView {
    DECLARE_DYNCREATE(CWinvindeView)
public:
    CWinvindeView();
    ~CWinvindeView() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    // Lays the page out when the client size changed or was forgotten, and
    // paints the lines of the visible band.
    void OnDraw(CDC* pDC) override;
    // A scroll the user asked for is where the page is shown again.
    BOOL OnScroll(int nBar, UINT nScrollCode) override;

    CWinvindeDoc* GetDocument() const { return (CWinvindeDoc*)m_pDocument; }
    // Leaves the old document and joins `doc` (or none); the old page's
    // lines and regions go with it. TRUE.
    BOOL SetDocument(CWinvindeDoc* doc);
    // The one way a page gets shown: from the cache, from the network, or
    // by scrolling to a name on the page shown. TRUE when a page is on
    // display (or was scrolled); FALSE when refused or failed.
    BOOL LoadDocument(CString url, BOOL toDisk, BOOL reload, int16_t passOn, CString* diskFile);
    // Saves the document of a link dropped on another program where it was
    // dropped (`target` the top-level window there, `point` on the screen).
    void DropLink(CString url, HWND target, CPoint point);
    // The document is going away: the view lets go of it and of its lines.
    void DetachDocument();
    // The next paint lays the page out anew.
    void ClearTracking();

    // One item and the rest of its line; text, picture and marker rectangles
    // go to the region lists.
    void PaintLineItem(CDC* dc, HitRegionList* anchors, HitRegionList* images, LineItem* item);

    // Printing (print.cpp): Print and Print Preview, the job's overrides,
    // and one line item drawn scaled onto the page (`origin` in printer
    // units: the left margin negated, moved on by each text run).
    void OnFilePrint();
    void OnFilePrintPreview();
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    // OnDraw on a DC in MM_LOENGLISH when a default printer exists, else
    // the "Print Error" box.
    virtual void PrintDraw(CDC* pDC);
    void PrintLineItem(CDC* dc, POINT& origin, double scale, LineItem* item);

    // A placeholder picture: bitmap 111 (broken) or 112 (not loaded yet).
    CBitmap* Placeholder(BOOL broken);
    // The size placeholders give a picture without one of its own.
    CSize PlaceholderSize() const { return placeholderSize_; }

    CFindReplaceDialog* findDialog = nullptr;
    int32_t layoutWidth = -1;   // client right and bottom at the last layout; -1: lay out anew
    int32_t layoutHeight = -1;
    LineItem* findItem = nullptr;
    LineNode* findNode = nullptr;
    const char* findPosition = nullptr;
    LineNode* lineList = nullptr;
    CWnd* sourceWindow = nullptr;
    HitRegionList anchorRegions;
    HitRegionList imageRegions;

    // The lines in page order, for finding the first one of a band at once.
    const std::vector<LineNode*>& Lines() const { return lines_; }

    // Commands, keys and cursor (viewcmds.cpp).
    // One Find Next step of the Find dialog; the frame relays it.
    void FindString(BOOL matchCase, LPCSTR text);
    // The search starts at the top again (a new text, a new page).
    void ResetFind();
    // The Find dialog has gone: the view forgets it and its search place.
    void FindClosed();
    // The first file dropped on the frame, loaded as a file:/// address.
    void OpenFileOrUrl(HDROP drop);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnReload();
    void OnUpdateHasAddress(CCmdUI* pCmdUI);
    void OnLoadToDisk();
    void OnUpdateLoadToDisk(CCmdUI* pCmdUI);
    void OnAutoloadImages();
    void OnUpdateAutoloadImages(CCmdUI* pCmdUI);
    void OnHome();
    void OnUpdateHome(CCmdUI* pCmdUI);
    void OnFind();
    void OnUpdateFind(CCmdUI* pCmdUI);
    void OnOpenUrl();
    void OnOpenLocalFile();
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    void OnAnchorCursor();
    void OnUpdateAnchorCursor(CCmdUI* pCmdUI);
    void OnCommand32820();
    void OnFileSave();
    void OnDocumentSource();
    void OnShowNotice();
    // A compose window to the developers' support address ([Mail] Support Address).
    void OnMailDevelopers();
    void OnExtendedNews();
    void OnUpdateExtendedNews(CCmdUI* pCmdUI);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // A form control's window moved to where its line item is shown.
    void PlaceControl(CDC* dc, LineItem* item);

    int OnCreate(LPCREATESTRUCT lpcs);
    // Inline images, deferred loads and the mouse (viewimages.cpp,
    // viewload.cpp, viewmouse.cpp).
    LRESULT OnLoadInlineImages(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeferredLoad(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    // A new size lays the page out at the next paint, which sizes the bars:
    // bars sized now from the old layout would narrow the window for nothing.
    void OnSize(UINT nType, int cx, int cy);

private:
    friend class PageLayout;
    // A font of a style with character flags, made once per pass.
    HFONT StyleFont(StyleRecord* style, uint16_t flags);
    // The sizes of a font that layout uses, asked once per pass; the font
    // is selected into the DC for the asking.
    struct FontMetrics {
        HFONT font;
        int lineHeight;    // tmHeight + tmExternalLeading
        int height;        // tmHeight
        int averageWidth;  // tmAveCharWidth, at least 1
    };
    const FontMetrics& Metrics(CDC* dc, HFONT font);
    void ReleaseFonts();
    void FreeLines();
    void RepaintBand(CDC* dc, long top, long bottom);
    void PaintText(CDC* dc, HitRegionList* anchors, LineItem* item);
    void PaintPicture(CDC* dc, HitRegionList* anchors, HitRegionList* images, LineItem* item);
    void PaintMarker(CDC* dc, LineItem* item);
    void PaintRule(CDC* dc, LineItem* item);
    void SelectPicturePalette(CDC* dc, CPalette* palette);
    void EndBusy(HCURSOR previous);
    // A load asked for while images arrive: the image transfer cancelled and
    // the whole request posted to run once the fetch loop has drained.
    BOOL DeferLoad(const CString& url, BOOL toDisk, BOOL reload, int16_t passOn, CString* diskFile);
    // Load To Disk of `url` ('#...': the page shown), into `diskFile` or a
    // file the user picks.
    void SaveToDisk(const CString& url, CString* diskFile);
    // The element of `regions` under a client point, its document point in `at`.
    CHyperTextObj* ElementAt(HitRegionList& regions, CPoint client, CPoint* at);
    // Follows the link pressed on until the button is let go; TRUE when it
    // was let go (at `drop`, on the screen).
    BOOL DragLink(CPoint* drop);
    // Scrolls to the first line item named `name`, laying the page out first
    // when no paint has; FALSE when the page has no such name.
    BOOL ScrollToName(const CString& name);
    void Repaint();
    void PrintPicture(CDC* dc, long x, long y, double scale, LineItem* item);

    CBitmap broken_;
    CBitmap pending_;
    // Each placeholder kept selected in a memory DC of the screen (made at
    // its first paint, gone before the bitmaps): a bitmap selected anew asks
    // the display for its depth under Wine, three server round trips each.
    CDC brokenDC_;
    CDC pendingDC_;
    CSize placeholderSize_ = CSize(32, 45);
    HICON bullets_[3] = {};
    BOOL drawing_ = FALSE;          // OnDraw is running
    BOOL repaintRequested_ = FALSE; // OnDraw was asked for again meanwhile
    BOOL firstPalette_ = FALSE;     // the next picture palette goes to the foreground
    std::vector<LineNode*> lines_;
    std::vector<int> advances_;     // of the run being drawn

    struct StyleFontEntry {
        StyleRecord* style;
        uint16_t flags;
        HFONT font;
    };
    std::vector<StyleFontEntry> styleFonts_;
    std::vector<FontMetrics> metrics_;
    DECLARE_MESSAGE_MAP()
};
