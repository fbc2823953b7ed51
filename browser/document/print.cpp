// Printing the page on display: the laid-out lines scaled so that the
// page's width fills the room between the margins, broken into pages
// between lines, each item drawn much as the screen draws it, in
// hundredths of an inch (MM_LOENGLISH, y growing upward).
#include "print.h"
#include "afxprint.h"
#include "dib.h"
#include "docres.h"
#include "hooks.h"
#include "options.h"
#include "printres.h"
#include "resource.h"
#include "services.h"
#include "view.h"
#include "funnel.h"
#include "profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char kPrintMarginsSection[] = "Print Margins";
const char kNoMargin[] = "0.0\"";

namespace {

const char* const kMarginKeys[4] = {"Left", "Right", "Top", "Bottom"};

const char kInternalPrefix[] = "vindel-internal";

BOOL isInternal(LPCSTR source)
{
    return source && std::strncmp(source, kInternalPrefix, sizeof kInternalPrefix - 1) == 0;
}

BOOL hasHref(const CHyperTextObj* element)
{
    return element->href && !element->href->IsEmpty();
}

// What one job keeps from its start to its end: whether a default printer
// exists (asked once per job), and the scaled fonts it made.
struct PrintJob {
    BOOL hasPrinter = FALSE;
    // The margins and pages OnBeginPrinting settled; every page of the job
    // (and of a preview) is cut from the same list.
    BOOL begun = FALSE;
    PrintMargins margins = {};
    long screenPageHeight = 0;
    std::vector<PrintPageStart> pages;
    struct Font {
        const StyleRecord* style;
        int flags;
        double scale;
        LONG height;       // asked, printer units
        HFONT font;        // as asked
        HFONT resized;     // a device font asked again with its height's other sign
        int checked;       // the page it was last looked at on: 0 never
        BOOL useResized;
    };
    std::vector<Font> fonts;
    int page = 1;          // counts the pages (each may be its own device context)
    ~PrintJob()
    {
        for (const Font& f : fonts) {
            ::DeleteObject(f.font);
            if (f.resized)
                ::DeleteObject(f.resized);
        }
    }
    // Each page may be drawn on a device context of its own (preview
    // records every page apart): fonts are looked at again on it.
    void BeginPage()
    {
        ++page;
        pageFont = nullptr;
        selected = nullptr;
        colourSet = FALSE;
    }
    // A font and a text colour stay set from one item to the next: a
    // PostScript printer sends its font again after either is set.
    HGDIOBJ pageFont = nullptr;   // what the page's device context had
    HFONT selected = nullptr;
    COLORREF colour = 0;
    BOOL colourSet = FALSE;
    void SetTextColour(CDC* dc, COLORREF wanted)
    {
        if (colourSet && wanted == colour)
            return;
        dc->SetTextColor(wanted);
        colour = wanted;
        colourSet = TRUE;
    }
    void Select(CDC* dc, HFONT font)
    {
        if (!font || font == selected)
            return;
        HGDIOBJ old = dc->SelectObject(font);
        if (!pageFont)
            pageFont = old;
        selected = font;
    }
    void EndPage(CDC* dc)
    {
        if (pageFont)
            dc->SelectObject(pageFont);
        pageFont = nullptr;
        selected = nullptr;
        colourSet = FALSE;
    }
    // A style without a height of its own has the font mapper's default on
    // screen; scaled, 0 would stay 0, which a printer takes as no size at
    // all. The screen font's cell height stands for it.
    static LONG ScreenHeight(const StyleRecord* style)
    {
        LONG height = 0;
        HDC screen = ::GetDC(nullptr);
        HFONT font = style->screenFont ? style->screenFont : ::CreateFontIndirectA(&style->logFont);
        HGDIOBJ old = ::SelectObject(screen, font);
        TEXTMETRICA tm = {};
        if (::GetTextMetricsA(screen, &tm))
            height = tm.tmHeight;
        ::SelectObject(screen, old);
        if (font != style->screenFont)
            ::DeleteObject(font);
        ::ReleaseDC(nullptr, screen);
        return height;
    }
    // Whether a selected font has the height asked: a negative height is
    // the em (the cell less its internal leading), a positive one the cell.
    static BOOL HasHeight(const TEXTMETRICA& tm, LONG asked)
    {
        const LONG got = asked < 0 ? tm.tmHeight - tm.tmInternalLeading : tm.tmHeight;
        const LONG want = std::abs(asked);
        return std::abs(got - want) <= want / 50;
    }
    // The metrics of `logFont` at `height` on `dc`; FALSE unless it is one
    // of the device's own faces.
    static BOOL DeviceMetrics(HDC dc, LOGFONTA logFont, LONG height, TEXTMETRICA* tm)
    {
        logFont.lfHeight = height;
        logFont.lfWidth = 0;
        HFONT font = ::CreateFontIndirectA(&logFont);
        if (!font)
            return FALSE;
        HGDIOBJ old = ::SelectObject(dc, font);
        BOOL device = ::GetTextMetricsA(dc, tm) && (tm->tmPitchAndFamily & TMPF_DEVICE);
        ::SelectObject(dc, old);
        ::DeleteObject(font);
        return device;
    }
    // The printer's own faces take the place of outline fonts where its
    // settings say so. Wine's PostScript driver turns a height into device
    // units before it reads its sign, so in a map mode whose y grows upward
    // an em height is matched as a cell height (about a sixth too small)
    // and the other way round. Whether a face is so is seen at a size
    // large enough to tell the two apart (printed sizes are a few units),
    // and such a face is asked with the other sign.
    struct Face {
        char name[LF_FACESIZE];
        LONG weight;
        BYTE italic;
        int page;
        BOOL turned;
    };
    std::vector<Face> faces;
    BOOL SignIsTurned(HDC dc, const LOGFONTA& logFont)
    {
        for (const Face& face : faces)
            if (face.page == page && face.weight == logFont.lfWeight && face.italic == logFont.lfItalic &&
                std::strncmp(face.name, logFont.lfFaceName, LF_FACESIZE) == 0)
                return face.turned;
        const LONG probe = 1000;
        TEXTMETRICA asked = {}, turned = {};
        Face face = {};
        lstrcpynA(face.name, logFont.lfFaceName, LF_FACESIZE);
        face.weight = logFont.lfWeight;
        face.italic = logFont.lfItalic;
        face.page = page;
        face.turned = DeviceMetrics(dc, logFont, -probe, &asked) && !HasHeight(asked, -probe) &&
                      DeviceMetrics(dc, logFont, probe, &turned) && HasHeight(turned, -probe);
        if (faces.size() > 64)
            faces.clear();
        faces.push_back(face);
        return face.turned;
    }
    HFONT Fitted(HDC dc, Font& f)
    {
        if (f.checked == page)
            return f.useResized ? f.resized : f.font;
        f.checked = page;
        f.useResized = FALSE;
        // A recording (the preview's pages) has no faces of its own, and
        // would keep the probes among its records.
        const DWORD kind = dc ? ::GetObjectType(dc) : 0;
        LOGFONTA logFont = {};
        if (kind != OBJ_DC || f.height == 0 || !::GetObjectA(f.font, sizeof logFont, &logFont) ||
            !SignIsTurned(dc, logFont))
            return f.font;
        if (!f.resized) {
            logFont.lfHeight = -logFont.lfHeight;
            f.resized = ::CreateFontIndirectA(&logFont);
        }
        f.useResized = f.resized != nullptr;
        return f.useResized ? f.resized : f.font;
    }
    // A style's font with bold, italic and underline as asked, its height
    // and width scaled to the printer (the fraction dropped), of the height
    // asked on `dc`.
    HFONT FontFor(HDC dc, const StyleRecord* style, int flags, double scale)
    {
        for (Font& f : fonts)
            if (f.style == style && f.flags == flags && f.scale == scale)
                return Fitted(dc, f);
        LOGFONTA logFont = style->logFont;
        if (logFont.lfHeight == 0)
            logFont.lfHeight = ScreenHeight(style);
        logFont.lfHeight = (LONG)(logFont.lfHeight * scale);
        logFont.lfWidth = (LONG)(logFont.lfWidth * scale);
        if (flags & CHAR_BOLD)
            logFont.lfWeight = 700;
        if (flags & CHAR_ITALIC)
            logFont.lfItalic = 1;
        if (flags & CHAR_UNDERLINE)
            logFont.lfUnderline = 1;
        HFONT font = ::CreateFontIndirectA(&logFont);
        if (!font)
            return nullptr;
        fonts.push_back({style, flags, scale, logFont.lfHeight, font, nullptr, 0, FALSE});
        return Fitted(dc, fonts.back());
    }
};

// The job being printed by OnPrint, for PrintLineItem.
PrintJob* g_printing = nullptr;

long scaled(long value, double scale)
{
    return (long)(value * scale);
}

int showBox(CWnd* owner, UINT id, LPCSTR caption, UINT type)
{
    std::string text = Shell_loadString(id);
    return Funnel_MessageBox(CWnd::SafeHwnd(owner), text.c_str(), caption, type);
}

} // namespace

// Margins

double PrintMargin_parse(LPCSTR text)
{
    return std::clamp((double)ParseClampedFloat(text), 0.0, 100.0);
}

PrintMargins PrintMargins_read()
{
    double values[4];
    for (int i = 0; i < 4; ++i) {
        char text[128] = "";
        Profile_getString(kPrintMarginsSection, kMarginKeys[i], kNoMargin, text, sizeof text,
                                   Document_settingsFile());
        values[i] = PrintMargin_parse(text);
    }
    return PrintMargins{values[0], values[1], values[2], values[3]};
}

// The page

PrintFit PrintGeometry_compute(long horzRes, long vertRes, long dpiX, long dpiY, const PrintMargins& margins,
                               long viewWidth, PrintGeometry* out)
{
    PrintGeometry g = {};
    g.pageWidth = dpiX > 0 ? (long)((int64_t)horzRes * 100 / dpiX) : 0;
    g.pageHeight = dpiY > 0 ? (long)((int64_t)vertRes * 100 / dpiY) : 0;
    g.left = (long)(margins.left * 100);
    g.right = (long)(margins.right * 100);
    g.top = (long)(margins.top * 100);
    g.bottom = (long)(margins.bottom * 100);
    g.printableWidth = g.pageWidth - g.left - g.right;
    g.printableHeight = g.pageHeight - g.top - g.bottom;
    if (out)
        *out = g;
    // Margins that leave no room would make the scale 0 and a page of no
    // lines: they do not fit, however they add up.
    if (g.printableWidth <= 0 || g.printableHeight <= 0)
        return PRINT_MARGINS_DO_NOT_FIT;
    if (viewWidth <= 0)
        return PRINT_NOTHING_TO_PRINT;
    g.scale = (double)g.printableWidth / viewWidth;
    // One figure for the page's height, whether paginating or printing.
    g.screenPageHeight = std::max<long>((long)((int64_t)g.printableHeight * viewWidth / g.printableWidth), 1);
    if (out)
        *out = g;
    return PRINT_FITS;
}

PrintFit PrintGeometry_fromDC(CDC* dc, const PrintMargins& margins, long viewWidth, PrintGeometry* out)
{
    return PrintGeometry_compute(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES),
                                 dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), margins, viewWidth,
                                 out);
}

std::vector<PrintPageStart> PrintPages_split(const LineNode* list, long screenPageHeight)
{
    std::vector<PrintPageStart> pages;
    long top = 0;
    // The walk ends with the list, however far down its lines reach.
    for (const LineNode* node = list; node; node = node->next) {
        if (!node->line || node->line->kind == LINE_ITEM_EMPTY)
            continue;
        if (pages.empty()) {
            pages.push_back({node, 0});
        } else if (node->bottom - top >= screenPageHeight) {
            top = node->top;
            pages.push_back({node, top});
        }
    }
    return pages;
}

BOOL Printer_hasDefault()
{
    PRINTDLGA pd;
    std::memset(&pd, 0, sizeof pd);
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = Document_mainWindow();
    pd.Flags = PD_RETURNDEFAULT;
    BOOL found = AfxRunCommonDialog(afxPrintDlg, &pd);
    if (pd.hDevMode)
        ::GlobalFree(pd.hDevMode);
    if (pd.hDevNames)
        ::GlobalFree(pd.hDevNames);
    if (pd.hDC)
        ::DeleteDC(pd.hDC);
    return found;
}

// The Print Margins dialog

CPrintMarginsDlg::CPrintMarginsDlg(CWnd* pParent) : CDialog(IDD_PRINT_MARGINS, pParent)
{
    CString* fields[4] = {&Left, &Right, &Top, &Bottom};
    for (int i = 0; i < 4; ++i) {
        char text[128] = "";
        Profile_getString(kPrintMarginsSection, kMarginKeys[i], kNoMargin, text, sizeof text,
                                   Document_settingsFile());
        *fields[i] = text;
    }
}

void CPrintMarginsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_BOTTOM_MARGIN, Bottom);
    DDX_Text(pDX, IDC_LEFT_MARGIN, Left);
    DDX_Text(pDX, IDC_RIGHT_MARGIN, Right);
    DDX_Text(pDX, IDC_TOP_MARGIN, Top);
}

BOOL CPrintMarginsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow(m_pParentWnd);
    for (int id = IDC_LEFT_MARGIN; id <= IDC_BOTTOM_MARGIN; ++id)
        SendDlgItemMessage(id, EM_LIMITTEXT, 100);
    if (CWnd* left = GetDlgItem(IDC_LEFT_MARGIN))
        left->SetFocus();
    return FALSE;   // the focus is set
}

void CPrintMarginsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    LPCSTR file = Document_settingsFile();
    Profile_writeString(kPrintMarginsSection, "Bottom", Bottom, file);
    Profile_writeString(kPrintMarginsSection, "Left", Left, file);
    Profile_writeString(kPrintMarginsSection, "Right", Right, file);
    Profile_writeString(kPrintMarginsSection, "Top", Top, file);
    EndDialog(IDOK);
}

// The view's commands

void CWinvindeView::OnFilePrint()
{
    Document_setDialogHelpContext(0xC01B);
    if (loadBusy)
        ErrorBox_showId(IDS_ALREADY_LOADING, 0);
    else
        CView::OnFilePrint();
    Document_setDialogHelpContext(0);
}

void CWinvindeView::OnFilePrintPreview()
{
    if (!Printer_hasDefault()) {
        ErrorBox_showId(IDS_NO_DEFAULT_PRINTER, 0);
        return;
    }
    Document_setDialogHelpContext(0xC01B);
    if (loadBusy)
        ErrorBox_showId(IDS_ALREADY_LOADING, 0);
    else
        CView::OnFilePrintPreview();
    Document_setDialogHelpContext(0);
}

// The job

BOOL CWinvindeView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

void CWinvindeView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    CWinvindeDoc* doc = GetDocument();
    if (!doc || !pDC) {
        pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    delete (PrintJob*)pInfo->m_lpUserData;
    auto* job = new PrintJob;
    job->hasPrinter = Printer_hasDefault();
    pInfo->m_lpUserData = job;

    int oldMode = pDC->SetMapMode(MM_LOENGLISH);
    PrintGeometry g;
    PrintFit fit;
    // Margins that do not fit are corrected before anything prints; Cancel
    // ends the job.
    while ((fit = PrintGeometry_fromDC(pDC, PrintMargins_read(), doc->viewSize.cx, &g)) == PRINT_MARGINS_DO_NOT_FIT) {
        showBox(this, IDS_MARGINS_DO_NOT_FIT, Shell_loadString(IDS_APP_TITLE, "QOR Vindel").c_str(), MB_OK);
        CPrintMarginsDlg margins(nullptr);
        if (margins.DoModal() != IDOK)
            break;
    }
    if (fit != PRINT_FITS) {
        pInfo->m_bContinuePrinting = FALSE;
    } else {
        job->begun = TRUE;
        job->margins = PrintMargins_read();
        job->screenPageHeight = g.screenPageHeight;
        job->pages = PrintPages_split(lineList, g.screenPageHeight);
        pInfo->SetMaxPage((UINT)std::clamp<size_t>(job->pages.size(), 1, 0xFFFF));
    }
    pDC->SetMapMode(oldMode);
}

void CWinvindeView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    CWinvindeDoc* doc = GetDocument();
    if (!doc || !pDC) {
        pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    PrintJob own;
    PrintJob* job = (PrintJob*)pInfo->m_lpUserData;
    if (!job) {
        own.hasPrinter = Printer_hasDefault();
        job = &own;
    }
    if (!job->hasPrinter) {
        showBox(this, IDS_NO_DEFAULT_PRINTER, "Print Error", MB_ICONHAND);
        pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    int oldMode = pDC->SetMapMode(MM_LOENGLISH);
    PrintGeometry g;
    if (PrintGeometry_fromDC(pDC, job->begun ? job->margins : PrintMargins_read(), doc->viewSize.cx, &g) !=
        PRINT_FITS) {
        pInfo->m_bContinuePrinting = FALSE;
        pDC->SetMapMode(oldMode);
        return;
    }
    pDC->SetBkMode(TRANSPARENT);
    if (!job->begun || job->screenPageHeight != g.screenPageHeight) {
        job->pages = PrintPages_split(lineList, g.screenPageHeight);
        job->screenPageHeight = g.screenPageHeight;
    }
    const std::vector<PrintPageStart>& pages = job->pages;
    UINT page = pInfo->m_nCurPage;
    if (page == 0 || page > pages.size()) {
        // A page past the end of the document: nothing is drawn.
        pInfo->m_bContinuePrinting = FALSE;
        pDC->SetMapMode(oldMode);
        return;
    }
    const PrintPageStart& start = pages[page - 1];
    const LineNode* end = page < pages.size() ? pages[page].first : nullptr;
    CPoint oldOrigin = pDC->SetWindowOrg(0, -scaled(start.top, g.scale));
    firstPalette_ = FALSE;
    job->BeginPage();
    g_printing = job;
    for (const LineNode* node = start.first; node && node != end; node = node->next) {
        if (!node->line || node->line->kind == LINE_ITEM_EMPTY)
            continue;
        POINT origin = {-g.left, -g.top};
        for (LineItem* item = node->line; item; item = item->next)
            PrintLineItem(pDC, origin, g.scale, item);
    }
    g_printing = nullptr;
    job->EndPage(pDC);
    pInfo->m_bContinuePrinting = end != nullptr;
    pDC->SetWindowOrg(oldOrigin.x, oldOrigin.y);
    pDC->SetMapMode(oldMode);
}

void CWinvindeView::OnEndPrinting(CDC*, CPrintInfo* pInfo)
{
    delete (PrintJob*)pInfo->m_lpUserData;
    pInfo->m_lpUserData = nullptr;
}

void CWinvindeView::PrintDraw(CDC* pDC)
{
    int oldMode = pDC->SetMapMode(MM_LOENGLISH);
    if (Printer_hasDefault())
        OnDraw(pDC);
    else
        showBox(this, IDS_NO_DEFAULT_PRINTER, "Print Error", MB_ICONHAND);
    pDC->SetMapMode(oldMode);
}

// One item

void CWinvindeView::PrintLineItem(CDC* dc, POINT& origin, double scale, LineItem* item)
{
    CHyperTextObj* element = item->element;
    if (!element || item->control)
        return;   // an empty head; form controls are not printed
    PrintJob own;
    PrintJob* job = g_printing ? g_printing : &own;
    // The paper's y runs downward while the map mode's grows upward.
    auto printedX = [&](long x) { return scaled(x, scale) - origin.x; };
    auto printedY = [&](long y) { return origin.y - scaled(y, scale); };
    const long x = printedX(item->x);
    const long y = printedY(item->y);
    StyleRecord* style = item->style;

    if (item->text && style) {
        int flags = element->charFlags & (CHAR_BOLD | CHAR_ITALIC);
        if ((hasHref(element) && (browserOptions.flags & OPT_ANCHOR_UNDERLINE)) || (element->charFlags & CHAR_UNDERLINE))
            flags |= CHAR_UNDERLINE;
        job->Select(dc, job->FontFor(dc->m_hDC, style, flags, scale));
        job->SetTextColour(dc, hasHref(element) ? browserOptions.anchorColor : RGB(0, 0, 0));
        CSize printed = dc->TabbedTextOut(x, y, item->text, item->length, 0, nullptr, (int)scaled(style->indentStep, scale));
        // What follows on the line starts where the printed text ends.
        origin.x += scaled(item->bounds.right - item->bounds.left, scale) - printed.cx;
    } else if (item->image) {
        PrintPicture(dc, x, y, scale, item);
    } else if (item->marker != MARKER_NONE && style) {
        job->Select(dc, job->FontFor(dc->m_hDC, style, 0, scale));
        job->SetTextColour(dc, RGB(0, 0, 0));
        TEXTMETRICA tm = {};
        dc->GetTextMetrics(&tm);
        const long c = tm.tmHeight - tm.tmHeight % 4 + 2;
        if (item->marker > 0) {
            char text[LIST_MARKER_MAX + 2];
            int length = ListNumber_format(item->marker, element->listKind, text, sizeof text);
            CSize size = dc->GetTextExtent(text, length);
            dc->TextOut(x - c / 2 - size.cx, y, text, length);
        } else if (element->listKind == LIST_BULLET) {
            HGDIOBJ oldBrush = dc->SelectObject(::GetStockObject(BLACK_BRUSH));
            CRect dot(x - c, y - c / 4, x - c / 2, y - 3 * c / 4);
            dc->Ellipse(&dot);
            dc->SelectObject(oldBrush);
        }
    } else if (item->kind == LINE_ITEM_RULE && style) {
        dc->MoveTo(printedX(style->indentStep), y);
        dc->LineTo(x, y);
    }
    if (job == &own)
        job->EndPage(dc);
}

void CWinvindeView::PrintPicture(CDC* dc, long x, long y, double scale, LineItem* item)
{
    CHyperTextObj* element = item->element;
    CMyImage* image = item->image;
    const long width = image->width;
    const long height = image->height;
    auto px = [&](long dx) { return x + scaled(dx, scale); };
    auto py = [&](long dy) { return y - scaled(dy, scale); };

    if (hasHref(element) && !isInternal(image->GetSource())) {
        HPEN pen = ::CreatePen(PS_SOLID, 3, browserOptions.anchorColor);
        HGDIOBJ oldPen = pen ? dc->SelectObject(pen) : nullptr;
        HGDIOBJ oldBrush = dc->SelectObject(::GetStockObject(NULL_BRUSH));
        dc->Rectangle(px(2), py(2), px(width + 6), py(height + 6));
        dc->SelectObject(oldBrush);
        if (oldPen)
            dc->SelectObject(oldPen);
        if (pen)
            ::DeleteObject(pen);
    }
    // The picture's area, running down the paper.
    RECT area = {px(4), py(4), px(4) + scaled(width, scale), py(4) - scaled(height, scale)};
    if (image->bitmapKind == 1 && image->bitmap) {
        Dib_stretch(dc, area, (HGLOBAL)image->bitmap, RECT{0, 0, width, height}, nullptr);
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    HBITMAP bitmap = image->bitmap && image->bitmapKind != 1 ? (HBITMAP)image->bitmap : nullptr;
    // A picture with its own rows but no bitmap yet prints from its rows;
    // without either it is the placeholder.
    const BOOL hasRows = image->bits && image->bitsSize > 0;
    if (!bitmap && !hasRows) {
        CBitmap* placeholder = Placeholder((browserOptions.flags & OPT_INLINE_IMAGES) != 0);
        bitmap = (HBITMAP)placeholder->m_hObject;
        if (!bitmap)
            return;
    }

    // With a palette 8 bits per pixel and its colours; without, 1 bit per
    // pixel, white and black.
    CPalette* palette = image->palette && image->palette->m_hObject ? image->palette : nullptr;
    std::vector<BYTE> memory(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = (BITMAPINFO*)memory.data();
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    long stride;
    if (palette) {
        info->bmiHeader.biWidth = width;
        info->bmiHeader.biBitCount = 8;
        info->bmiHeader.biClrUsed = 256;
        PALETTEENTRY entries[256] = {};
        palette->GetPaletteEntries(0, 256, entries);
        for (int i = 0; i < 256; ++i)
            info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        stride = (width + 3) & ~3;
    } else {
        info->bmiHeader.biWidth = (width + 15) & ~15;
        info->bmiHeader.biBitCount = 1;
        info->bmiHeader.biClrUsed = 2;
        info->bmiColors[0] = RGBQUAD{255, 255, 255, 0};
        info->bmiColors[1] = RGBQUAD{0, 0, 0, 0};
        stride = ((info->bmiHeader.biWidth + 31) / 32) * 4;
    }
    HPALETTE oldPalette = nullptr;
    if (palette) {
        oldPalette = ::SelectPalette(dc->m_hDC, (HPALETTE)palette->m_hObject, TRUE);
        ::RealizePalette(dc->m_hDC);
    }
    dc->SetStretchBltMode(COLORONCOLOR);
    // The picture's own rows when it holds all of them in this form; else
    // the bitmap read back (with the colours the reading reports).
    const size_t rowsSize = (size_t)stride * height;
    const BOOL ownRows = hasRows && image->bitsSize >= rowsSize;
    if (ownRows) {
        dc->StretchDIBits(area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0, width, height,
                          image->bits, info, DIB_RGB_COLORS, SRCCOPY);
    } else if (bitmap) {
        std::vector<BYTE> rows(rowsSize);
        std::vector<BYTE> copy(memory);
        auto* read = (BITMAPINFO*)copy.data();
        HDC screen = ::GetDC(nullptr);
        int got = ::GetDIBits(screen, bitmap, 0, (UINT)height, rows.data(), read, DIB_RGB_COLORS);
        ::ReleaseDC(nullptr, screen);
        if (got > 0)
            dc->StretchDIBits(area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0, width,
                              height, rows.data(), read, DIB_RGB_COLORS, SRCCOPY);
    }
    if (oldPalette)
        ::SelectPalette(dc->m_hDC, oldPalette, TRUE);
}
