// Printing the page on display: the margins and the scale, pages broken
// between lines, what each page draws (recorded into metafiles whose
// reference is the test prefix's PostScript printer), the margin check and
// its dialog, and whole jobs written to PostScript and read back.
#include "viewfixture.h"
#include "afxprint.h"
#include "format.h"
#include "imagestreams.h"
#include "print.h"
#include "printres.h"

#include <algorithm>
#include <functional>
#include <map>

namespace {

const COLORREF kAnchor = RGB(200, 0, 100);

// The window that both mainWindow hooks answer with. The hooks are lambdas that capture nothing,
// so it has to be a global. It is null from SetUp until ShowPage has a frame to put in it.
HWND g_owner = nullptr;
// The help contexts passed to the SetDialogHelpContext hook, in the order of the calls. answer()
// reads the last entry while a print dialog is open, so a test can tell a context set before the
// dialog from one set after it.
std::vector<DWORD> g_helpContexts;

// What a page drew, from its metafile.
struct Printed {
    std::string text;
    COLORREF colour;
    // y grows upwards, so a place on the page has a negative y: a top margin of 1 inch puts the
    // first line at -100 or below.
    POINT at;          // logical units
    bool underline;
    // Signed as in LOGFONT: a negative height is the em, a positive one the whole cell.
    LONG height;       // of the font, logical units
};
struct PageRecord {
    std::vector<Printed> texts;
    int ellipses = 0;
    int lines = 0;
    int pictures = 0;
};

// The state carried from one metafile record to the next. A text record names neither its colour
// nor its font, as those were set by earlier records, so the replay has to remember them until a
// text arrives.
struct Player {
    PageRecord page;
    COLORREF colour = 0;
    std::map<DWORD, LOGFONTW> fonts;   // by object index
    bool underline = false;
    LONG height = 0;
};

// EnumEnhMetaFile calls this for the records in the order they were drawn. Nothing is played onto
// a device: state records update the Player, and drawing records are counted or stored with the
// state of that moment. Returning 1 keeps the enumeration going, where 0 would stop it, so records
// of other types also pass through to the end.
int CALLBACK record(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM data)
{
    auto* p = (Player*)data;
    switch (r->iType) {
    case EMR_SETTEXTCOLOR:
        p->colour = ((const EMRSETTEXTCOLOR*)r)->crColor;
        break;
    case EMR_EXTCREATEFONTINDIRECTW: {
        auto* f = (const EMREXTCREATEFONTINDIRECTW*)r;
        p->fonts[f->ihFont] = f->elfw.elfLogFont;
        break;
    }
    case EMR_SELECTOBJECT: {
        // Pens, brushes and stock objects are selected by the same record type. An index that was
        // not created as a font leaves the underline and height as they were; looking it up
        // without the count() test would insert an empty font and reset both to 0.
        DWORD index = ((const EMRSELECTOBJECT*)r)->ihObject;
        if (p->fonts.count(index)) {
            p->underline = p->fonts[index].lfUnderline != 0;
            p->height = p->fonts[index].lfHeight;
        }
        break;
    }
    case EMR_EXTTEXTOUTW: {
        auto* t = (const EMREXTTEXTOUTW*)r;
        // offString counts bytes from the start of the record, not from its emrtext member.
        const WCHAR* chars = (const WCHAR*)((const BYTE*)r + t->emrtext.offString);
        std::string text;
        // Narrowing a UTF-16 unit to one char keeps ASCII, which is what the tests compare.
        for (DWORD i = 0; i < t->emrtext.nChars; ++i)
            text += (char)chars[i];
        p->page.texts.push_back(
            {text, p->colour, {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y}, p->underline, p->height});
        break;
    }
    case EMR_EXTTEXTOUTA: {
        auto* t = (const EMREXTTEXTOUTA*)r;
        std::string text((const char*)r + t->emrtext.offString, t->emrtext.nChars);
        p->page.texts.push_back(
            {text, p->colour, {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y}, p->underline, p->height});
        break;
    }
    case EMR_ELLIPSE:
        ++p->page.ellipses;
        break;
    case EMR_LINETO:
        ++p->page.lines;
        break;
    case EMR_STRETCHDIBITS:
        ++p->page.pictures;
        break;
    }
    return 1;
}

// The print dialog answered with the default printer; the file dialog with `file`.
struct Answers {
    // Written into the file dialog's buffer as the name the user chose; the printed output is then
    // read back from this path.
    std::string file;
    int printDialogs = 0;
    int fileDialogs = 0;
    std::vector<DWORD> structSizes;
    // Kept as bare handles after the job has ended, so that a test can ask whether the memory
    // behind them is gone.
    std::vector<HGLOBAL> handles;   // every device mode and name handed out
    std::vector<DWORD> helpDuringDialog;
};

// Stands in for the common dialogs. A print dialog is answered through PD_RETURNDEFAULT, with
// which PrintDlgA fills in the default printer without showing a window; a save dialog gets the
// name from Answers. Another kind of dialog returns FALSE, as if it had been cancelled. What the
// print code asked for is recorded on the way.
BOOL answer(void* context, AfxCommonDialogKind kind, void* p)
{
    auto* a = (Answers*)context;
    if (kind == afxPrintDlg) {
        auto* pd = (PRINTDLGA*)p;
        a->structSizes.push_back(pd->lStructSize);
        ++a->printDialogs;
        a->helpDuringDialog.push_back(g_helpContexts.empty() ? 0 : g_helpContexts.back());
        DWORD asked = pd->Flags;
        pd->Flags |= PD_RETURNDEFAULT;
        BOOL ok = PrintDlgA(pd);
        // The caller gets back the flags it came with, without PD_RETURNDEFAULT, so the result
        // looks like a dialog closed with OK and not like a query for the default printer.
        pd->Flags = asked & ~PD_RETURNDEFAULT;
        a->handles.push_back(pd->hDevMode);
        a->handles.push_back(pd->hDevNames);
        return ok;
    }
    if (kind == afxSaveFile) {
        ++a->fileDialogs;
        auto* ofn = (OPENFILENAMEA*)p;
        // nMaxFile counts the terminating null, and a longer name is cut to the buffer.
        lstrcpynA(ofn->lpstrFile, a->file.c_str(), ofn->nMaxFile);
        return TRUE;
    }
    return FALSE;
}

// Gives a new DC for the default printer, which the caller must delete, or null when there is no
// default printer or its name does not fit the buffer.
HDC defaultPrinter()
{
    char name[256] = "";
    DWORD length = sizeof name;
    return GetDefaultPrinterA(name, &length) ? CreateDCA("WINSPOOL", name, nullptr, nullptr) : nullptr;
}

// A text line of what pdftotext gave, blanks at the ends dropped.
std::vector<std::string> linesOf(const std::string& page)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // The test is <= so that a last line without '\n' is still taken: end becomes page.size() and
    // start then goes one beyond it. For "a\n" the second round finds an empty line at position 2,
    // which is dropped below.
    while (start <= page.size()) {
        size_t end = page.find('\n', start);
        if (end == std::string::npos)
            end = page.size();
        std::string line = page.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        while (!line.empty() && line.front() == ' ')
            line.erase(0, 1);
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// What pdftohtml reads back of a PostScript page: each run of text with its
// face and em size, in points (pdftohtml scales all by its zoom, told by
// the page's width against the paper's, `paperPoints` wide).
struct PrintedRun {
    std::string text;
    std::string family;
    double emPoints;
    double left, top, width;   // points from the paper's top left
};
std::vector<PrintedRun> PrintedRuns(const std::string& psFile, int page, double paperPoints)
{
    // The zoom cancels out, because sizes are divided by the page's own scale. On paper 612 points
    // wide, zoom 2 gives a page width of 1224 and a scale of 2, so a font size of 32 becomes 16
    // points.
    const int zoom = 2;
    std::string pdf = qortest::UnixPath(psFile) + ".pdf";
    std::string xml;
    const std::string n = std::to_string(page);
    // The PDF is made once beside the PostScript file and reused when another page of the same
    // file is asked for. If the conversion or the reading fails the result is empty, so callers
    // have to check for that before looking at runs.
    if (qortest::RunHost("{ [ -f '" + pdf + "' ] || ps2pdf '" + qortest::UnixPath(psFile) + "' '" + pdf +
                             "'; } && pdftohtml -xml -i -stdout -zoom " + std::to_string(zoom) + " -f " + n +
                             " -l " + n + " '" + pdf + "'",
                         &xml, 60000) != 0)
        return {};
    auto attribute = [](const std::string& tag, const std::string& name) {
        // The leading blank keeps a name from matching the tail of a longer one. The 3 added to
        // the name's length steps over that blank, the '=' and the opening quote: for id="0" the
        // value starts 5 characters after the blank.
        size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos)
            return std::string();
        at += name.size() + 3;
        return tag.substr(at, tag.find('"', at) - at);
    };
    std::map<std::string, std::pair<std::string, double>> fonts;
    std::vector<PrintedRun> runs;
    double scale = 0;
    // A plain scan from '<' to '<', not an XML parser: closing tags and unknown ones match no
    // branch and are passed over. It relies on the order of the output, with the page before its
    // fonts and a font before the text that uses it.
    for (size_t at = 0; (at = xml.find('<', at)) != std::string::npos; ++at) {
        size_t end = xml.find('>', at);
        if (end == std::string::npos)
            break;
        std::string tag = xml.substr(at, end - at + 1);
        if (tag.rfind("<page ", 0) == 0) {
            scale = std::atof(attribute(tag, "width").c_str()) / paperPoints;
        } else if (scale <= 0) {
            // Without a page width there is no scale yet, and the branches below divide by it.
            continue;
        } else if (tag.rfind("<fontspec", 0) == 0) {
            // Sizes are stored already in points. A text naming an unknown id would get an empty
            // family and a size of 0 from the map.
            fonts[attribute(tag, "id")] = {attribute(tag, "family"), std::atof(attribute(tag, "size").c_str()) / scale};
        } else if (tag.rfind("<text", 0) == 0) {
            size_t close = xml.find("</text>", end);
            std::string text = xml.substr(end + 1, close - end - 1);
            // Tags inside the run are cut out one at a time, leaving the words: "<b>Sans
            // heading</b>" becomes "Sans heading".
            for (size_t b; (b = text.find('<')) != std::string::npos;)
                text.erase(b, text.find('>', b) - b + 1);   // <b>, <i>
            auto font = fonts[attribute(tag, "font")];
            runs.push_back({text, font.first, font.second, std::atof(attribute(tag, "left").c_str()) / scale,
                            std::atof(attribute(tag, "top").c_str()) / scale,
                            std::atof(attribute(tag, "width").c_str()) / scale});
        }
    }
    return runs;
}

// Runs the view's printing steps by hand against the default printer. A test writes Margins, lays
// a page out with ShowPage, starts a job with Begin and records single pages with Page; EndJob
// closes the job and is also called by Begin and TearDown. Other tests drive whole jobs through
// the view's own commands and need just ShowPage and the answers.
class Printing : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        browserOptions.anchorColor = kAnchor;
        g_owner = nullptr;
        g_helpContexts.clear();
        hooks.shellFrame.mainWindow = [] { return g_owner; };
        hooks.document.mainWindow = [] { return g_owner; };
        hooks.documentFrame.SetDialogHelpContext = [](DWORD context) { g_helpContexts.push_back(context); };
        Engine_install(hooks);
        // From here on the print code's common dialogs end up in answer(), with this fixture's
        // answers as the context. TearDown takes the procedure out again, because answers dies
        // with the fixture.
        AfxSetCommonDialogProc(answer, &answers);
        // A folder named after the running test, so that the files of two tests cannot be mixed
        // up.
        dir = qortest::FreshDir(std::string("print_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        printer = defaultPrinter();
        // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
        // TearDown looks at m_hDC before deleting.
        ASSERT_NE(printer, nullptr) << "the test prefix has a default printer";
        // printer and printerDC now hold the same handle. printerDC deletes it in TearDown;
        // printer stays as a plain alias for GetDeviceCaps and as the reference device of the
        // metafiles.
        printerDC.Attach(printer);
        printerDC.m_bPrinting = TRUE;
    }
    void TearDown() override
    {
        // The job has to end while the view and the printer DC still exist, so this comes before
        // the DC is deleted and before the base class takes the window down.
        EndJob();
        AfxSetCommonDialogProc(nullptr, nullptr);
        if (printerDC.m_hDC)
            printerDC.DeleteDC();
        // A global that one test sets to 1; left set, it would make later tests' print commands
        // refuse to start.
        loadBusy = 0;
        ViewTest::TearDown();
    }
    void Margins(LPCSTR left, LPCSTR right, LPCSTR top, LPCSTR bottom)
    {
        // The texts go into the settings as they are, quote marks included. They are read when a
        // job starts, so a change takes effect at the next Begin.
        LPCSTR values[4] = {left, right, top, bottom};
        LPCSTR keys[4] = {"Left", "Right", "Top", "Bottom"};
        for (int i = 0; i < 4; ++i)
            WritePrivateProfileStringA("Print Margins", keys[i], values[i], Document_settingsFile());
    }
    std::string Margin(LPCSTR key)
    {
        // "(none)" sets a missing key apart from one written with an empty text.
        char text[64] = "";
        GetPrivateProfileStringA("Print Margins", key, "(none)", text, sizeof text, Document_settingsFile());
        return text;
    }
    // A page shown and laid out in a view `width` pixels wide.
    void ShowPage(const std::string& html, int width = 400, int height = 300,
                  const std::function<void(CMyImage*)>& picture = {})
    {
        CWinvindeDoc* doc = Build(html);
        // The callback changes the pictures before Show lays the page out, since their sizes
        // decide the line heights. With an empty callback the loop ends at once.
        for (CHyperTextObj* e = doc->firstElement; e && picture; e = e->next)
            if (e->kind == ELEMENT_IMAGE)
                picture((CMyImage*)e->object);
        ASSERT_TRUE(Show(doc, width, height));
        // The frame exists only after Show, so the owner for dialogs and message boxes is set here
        // and not in SetUp.
        g_owner = frame->m_hWnd;
        Paint();
    }
    // OnBeginPrinting on the printer's DC: the number of pages, 0 when the
    // job was ended.
    UINT Begin()
    {
        // A job left over from an earlier call is ended first, so OnBeginPrinting and
        // OnEndPrinting stay paired, and the new job starts with a fresh CPrintInfo.
        EndJob();
        info = std::make_unique<CPrintInfo>();
        view->OnBeginPrinting(&printerDC, info.get());
        return info->m_bContinuePrinting ? info->GetMaxPage() : 0;
    }
    // One page recorded as the preview records it, played back to records.
    PageRecord Page(UINT page, BOOL* more = nullptr)
    {
        // The frame is in hundredths of a millimetre: 215.9 x 279.4 mm, which is 8.5 x 11 inches.
        RECT bounds = {0, 0, 21590, 27940};
        HDC recording = CreateEnhMetaFileA(printer, nullptr, &bounds, nullptr);
        CDC dc;
        dc.Attach(recording);
        dc.m_bPrinting = TRUE;
        info->m_nCurPage = page;
        // Set again for each page, since an earlier page may have cleared it. OnPrepareDC clears
        // it for a page past the end, and OnPrint is then left out, as in a real print loop.
        info->m_bContinuePrinting = TRUE;
        view->OnPrepareDC(&dc, info.get());
        if (info->m_bContinuePrinting)
            view->OnPrint(&dc, info.get());
        if (more)
            *more = info->m_bContinuePrinting;
        // The CDC lets go of the handle first, because CloseEnhMetaFile uses it up and the CDC's
        // destructor must not delete it a second time.
        dc.Detach();
        HENHMETAFILE meta = CloseEnhMetaFile(recording);
        Player player;
        EnumEnhMetaFile(nullptr, meta, record, &player, nullptr);
        DeleteEnhMetaFile(meta);
        return player.page;
    }
    void EndJob()
    {
        // Resetting info afterwards makes a second call do nothing, so TearDown may follow a Begin
        // that was cancelled or a test that never began a job.
        if (info && view)
            view->OnEndPrinting(&printerDC, info.get());
        info.reset();
    }
    static std::string Joined(const PageRecord& page)
    {
        std::string all;
        for (const Printed& t : page.texts)
            all += t.text + "|";
        return all;
    }
    // The printer's page height in screen pixels for a view `viewWidth` wide.
    long ScreenPageHeight(double left, double right, double top, double bottom, long viewWidth)
    {
        PrintGeometry g;
        // EXPECT and not ASSERT, as gtest's fatal checks cannot be used in a function that returns
        // a value.
        EXPECT_EQ(PrintGeometry_fromDC(&printerDC, PrintMargins{left, right, top, bottom}, viewWidth, &g), PRINT_FITS);
        return g.screenPageHeight;
    }

    Answers answers;
    std::string dir;
    HDC printer = nullptr;
    CDC printerDC;
    std::unique_ptr<CPrintInfo> info;
    qortest::FunnelRecorder boxes;
};

// Plain numbers in, so no printer is needed. The first case: 850 pixels at 100 dpi are 850
// hundredths of an inch, less 100 on either side gives 650; 1100 - 200 gives 900. The scale is 650
// / 600, and 900 divided by it is 830.77, cut to 830 screen pixels. In the case with fractions,
// 0.255 inch counts as 25 hundredths, so 850 - 50 = 800.
TEST(PrintGeometry, MarginsScaleAndPageHeight)
{
    struct Case {
        const char* name;
        // Printable size in device pixels, and device pixels per inch. 5100 pixels at 600 dpi and
        // 850 at 100 dpi are the same paper and must give the same results.
        long horz, vert, dpiX, dpiY;
        PrintMargins margins;
        long viewWidth;
        PrintFit fit;
        // The first two are in hundredths of an inch, the third in screen pixels. When the margins
        // do not fit, the first two still hold what was left over, such as 850 - 1000 = -150,
        // while the page height and the scale are 0.
        long printableWidth, printableHeight, screenPageHeight;
        double scale;
    } cases[] = {
        {"1-inch margins on letter at 100 dpi", 850, 1100, 100, 100, {1, 1, 1, 1}, 600, PRINT_FITS, 650, 900, 830,
         650.0 / 600},
        {"the same paper at 600 dpi", 5100, 6600, 600, 600, {1, 1, 1, 1}, 600, PRINT_FITS, 650, 900, 830, 650.0 / 600},
        {"no margins", 850, 1100, 100, 100, {0, 0, 0, 0}, 850, PRINT_FITS, 850, 1100, 1100, 1.0},
        {"fractions of a hundredth dropped", 850, 1100, 100, 100, {0.255, 0.255, 0.5, 0.5}, 425, PRINT_FITS, 800,
         1000, 531, 800.0 / 425},
        {"5 + 5 inches on 8.5", 850, 1100, 100, 100, {5, 5, 1, 1}, 600, PRINT_MARGINS_DO_NOT_FIT, -150, 900, 0, 0},
        {"left + right exactly the width", 850, 1100, 100, 100, {4.25, 4.25, 0, 0}, 600, PRINT_MARGINS_DO_NOT_FIT,
         0, 1100, 0, 0},
        {"top + bottom exactly the height", 850, 1100, 100, 100, {0, 0, 5.5, 5.5}, 600, PRINT_MARGINS_DO_NOT_FIT,
         850, 0, 0, 0},
        {"a page of no width", 850, 1100, 100, 100, {1, 1, 1, 1}, 0, PRINT_NOTHING_TO_PRINT, 650, 900, 0, 0},
        {"a printer without resolution", 850, 1100, 0, 0, {0, 0, 0, 0}, 600, PRINT_MARGINS_DO_NOT_FIT, 0, 0, 0, 0},
    };
    // The outputs are compared in the failing cases too, so the function has to fill in the whole
    // result whatever it returns. Zero resolution and zero view width are the cases where a
    // division by zero would otherwise lie in wait.
    for (const Case& c : cases) {
        PrintGeometry g;
        EXPECT_EQ(PrintGeometry_compute(c.horz, c.vert, c.dpiX, c.dpiY, c.margins, c.viewWidth, &g), c.fit) << c.name;
        EXPECT_EQ(g.printableWidth, c.printableWidth) << c.name;
        EXPECT_EQ(g.printableHeight, c.printableHeight) << c.name;
        EXPECT_EQ(g.screenPageHeight, c.screenPageHeight) << c.name;
        EXPECT_DOUBLE_EQ(g.scale, c.scale) << c.name;
    }
}

// The number at the start counts and what follows it is ignored. Values are held to the range, so
// -1 gives 0 and 250 gives 100, but 1e999, too large for a double, gives 0 and not the upper
// limit.
TEST(PrintGeometry, MarginTextsCountTheirLeadingNumberHeldTo0To100)
{
    struct Case {
        const char* text;
        double inches;
    } cases[] = {
        {"0.0\"", 0}, {"1.0\"", 1}, {"1.25 inches", 1.25}, {"-1", 0}, {"-1.0\"", 0}, {"250", 100},
        {"100.0\"", 100}, {"", 0}, {"abc", 0}, {"1e999", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PrintMargin_parse(c.text), c.inches) << c.text;
}

TEST_F(Printing, MarginsAreReadFromTheSettingsWithTheirDefault)
{
    PrintMargins none = PrintMargins_read();
    // With no keys written the margins are 0. Negative texts are read as 0, so a sum of 0 cannot
    // hide a negative margin offset by a positive one.
    EXPECT_EQ(none.left + none.right + none.top + none.bottom, 0);
    Margins("1.5\"", "-1", "250", "0.5\"");
    PrintMargins m = PrintMargins_read();
    EXPECT_DOUBLE_EQ(m.left, 1.5);
    EXPECT_DOUBLE_EQ(m.right, 0);
    EXPECT_DOUBLE_EQ(m.top, 100);
    EXPECT_DOUBLE_EQ(m.bottom, 0.5);
}

TEST_F(Printing, PagesBreakBetweenLinesAndATallLineHasAPageOfItsOwn)
{
    // Lines of one height in PRE, one heading far taller than a page.
    std::string html = "<PRE>";
    for (int i = 1; i <= 30; ++i)
        html += "row " + std::to_string(i) + "\n";
    html += "</PRE><IMG SRC=\"tall.gif\">Tall<PRE>after 1\nafter 2\n</PRE>";
    Margins("1.0\"", "1.0\"", "1.0\"", "1.0\"");
    // Bottom margin so large that a page holds a few rows only.
    PrintGeometry g;
    // Taken with ordinary margins to learn the paper height and the scale. The scale depends on
    // the left and right margins and the view width, so it still holds after the bottom margin is
    // changed.
    ASSERT_EQ(PrintGeometry_fromDC(&printerDC, PrintMargins{1, 1, 1, 1}, 400, &g), PRINT_FITS);
    char bottom[32];
    // Room for about five rows of the PRE font.
    double rows = 5.5 * charHeight * g.scale / 100.0;
    // What remains of the paper, in inches, below a top margin of 1 inch and the wanted rows. With
    // a paper height of 1100 hundredths and rows taking 0.90 inch, the bottom margin becomes 11 -
    // 1 - 0.90 = 9.10.
    snprintf(bottom, sizeof bottom, "%.2f\"", g.pageHeight / 100.0 - 1.0 - rows);
    WritePrivateProfileStringA("Print Margins", "Bottom", bottom, Document_settingsFile());
    ShowPage(html, 400, 300, [&](CMyImage* image) {
        // The picture gets a size but no pixels. Twelve text heights are more than twice the five
        // or so rows a page has room for, so the line it shares with "Tall" cannot fit on one
        // page.
        image->hasBitmap = 1;
        image->width = 40;
        image->height = (uint16_t)(12 * charHeight);
    });
    // Worked out again from the margin as rounded to two decimals and from the width the layout
    // really has, which need not be the 400 asked for.
    const long pageHeight = ScreenPageHeight(1, 1, 1, PrintMargin_parse(bottom), view->GetDocument()->viewSize.cx);
    LineItem* tall = RunOf("Tall");
    ASSERT_TRUE(tall);
    // If this did not hold, the checks on the tall line below would pass without testing anything.
    ASSERT_GT(tall->bounds.bottom - tall->bounds.top, pageHeight) << "the heading is taller than a page";

    UINT pages = Begin();
    ASSERT_GT(pages, 3u);
    std::vector<std::string> all;
    for (UINT n = 1; n <= pages; ++n) {
        BOOL more = FALSE;
        PageRecord page = Page(n, &more);
        // The last page itself has to clear the flag; on the earlier ones it must stay set, or the
        // job would stop short.
        EXPECT_EQ(more, n < pages) << n;
        ASSERT_FALSE(page.texts.empty()) << "page " << n;
        bool hasTall = false;
        for (const Printed& t : page.texts) {
            all.push_back(t.text);
            hasTall |= t.text.find("Tall") != std::string::npos;
        }
        if (hasTall) {
            EXPECT_EQ(page.texts.size(), 1u) << "the tall line alone on page " << n << ": " << Joined(page);
            EXPECT_EQ(page.pictures, 1) << "the picture whole on its page";
        }
        else
            EXPECT_LE(page.texts.size(), 6u) << Joined(page);
        // Every row printed lies within the page between the margins.
        for (const Printed& t : page.texts)
            EXPECT_LE(t.at.y, -100) << t.text;
    }
    // Every line once, in order, none cut.
    std::vector<std::string> expected;
    for (LineItem* item : TextItems())
        expected.push_back(std::string(item->text, item->length));
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(all.size(), expected.size());
    // Both texts are cut to the length of the shorter one before they are compared, so a run
    // printed without its trailing characters still counts as the same run.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].substr(0, expected[i].size()), expected[i].substr(0, all[i].size())) << i;

    // A page past the end prints nothing and ends the job.
    BOOL more = TRUE;
    // OnPrepareDC refuses the page, so OnPrint is not called and the metafile holds no text.
    PageRecord past = Page(pages + 1, &more);
    EXPECT_TRUE(past.texts.empty());
    EXPECT_FALSE(more);
}

TEST_F(Printing, ItemsPrintAsTheScreenDrawsThemButFormControls)
{
    browserOptions.flags |= OPT_ANCHOR_UNDERLINE;
    Margins("1.0\"", "1.0\"", "1.0\"", "1.0\"");
    ShowPage("plain <A HREF=\"x.html\">link</A> <U>under</U>"
             "<UL><LI>bullet</UL><OL><LI>numbered</OL><HR>"
             "<FORM><INPUT NAME=q VALUE=typed></FORM>"
             "<A HREF=\"y.html\"><IMG SRC=\"p.gif\"></A>");
    ASSERT_EQ(Begin(), 1u);
    PageRecord page = Page(1);
    // Keyed by the first word, because a run can carry blanks or further words after it: "plain "
    // is found as "plain". The keys must be checked with count() before they are read, since
    // operator[] would add an empty entry.
    std::map<std::string, Printed> byText;
    for (const Printed& t : page.texts)
        byText[t.text.substr(0, t.text.find(' '))] = t;
    ASSERT_TRUE(byText.count("plain") && byText.count("link") && byText.count("under")) << Joined(page);
    EXPECT_EQ(byText["link"].colour, kAnchor);
    EXPECT_TRUE(byText["link"].underline);
    EXPECT_EQ(byText["plain"].colour, RGB(0, 0, 0));
    EXPECT_FALSE(byText["plain"].underline);
    EXPECT_TRUE(byText["under"].underline);
    EXPECT_EQ(byText["under"].colour, RGB(0, 0, 0));
    // Document x = 0 at the left margin, the first line at the top margin.
    const double F = (double)(GetDeviceCaps(printer, HORZRES) * 100 / GetDeviceCaps(printer, LOGPIXELSX) - 200) /
                     view->GetDocument()->viewSize.cx;
    // Hundredths of an inch: the left margin of 100, then the screen position times F, cut to a
    // whole number as the drawing does. F is the printable width less 200 for the two margins,
    // over the view's width.
    EXPECT_EQ(byText["plain"].at.x, 100 + (long)(RunOf("plain")->x * F));
    EXPECT_LE(byText["plain"].at.y, -100);
    // The text starts within 40 hundredths of the top margin, which leaves room for spacing above
    // the first line.
    EXPECT_GT(byText["plain"].at.y, -100 - 40);
    // What follows on the line starts after what was printed before it.
    EXPECT_GT(byText["link"].at.x, byText["plain"].at.x);
    // The number is printed, and the bullet as a filled circle.
    EXPECT_TRUE(byText.count("1.")) << Joined(page);
    // A circle can come only from the one bullet on the page, and a bitmap only from the one
    // picture, so counting is enough to show that both were drawn once.
    EXPECT_EQ(page.ellipses, 1);
    EXPECT_GE(page.lines, 1) << "the rule";
    // The placeholder of the linked picture, in its frame; no field text.
    EXPECT_EQ(page.pictures, 1);
    EXPECT_FALSE(byText.count("typed")) << Joined(page);
}

TEST_F(Printing, FontsAreScaledAndAStyleWithoutAHeightPrintsAtItsScreenSize)
{
    // Normal has a height, Heading 1 none: the font mapper's default on screen.
    WritePrivateProfileStringA("Heading 1 Font", "Height", nullptr, Document_settingsFile());
    // Whole inches on both sides make the 200 in F below the exact sum of the left and right
    // margins.
    Margins("1.0\"", "1.0\"", "1.0\"", "1.0\"");
    ShowPage("<H1>Heading</H1><P>Normal");
    ASSERT_EQ(Begin(), 1u);
    PageRecord page = Page(1);
    ASSERT_EQ(page.texts.size(), 2u) << Joined(page);
    const double F = (double)(GetDeviceCaps(printer, HORZRES) * 100 / GetDeviceCaps(printer, LOGPIXELSX) - 200) /
                     view->GetDocument()->viewSize.cx;
    // The Normal font's screen height of -13 times the scale, cut towards zero. The sign has to
    // survive, or the em height would be taken for a cell height.
    EXPECT_EQ(page.texts[1].height, (LONG)(-13 * F));
    LineItem* heading = RunOf("Heading");
    ASSERT_TRUE(heading);
    // As tall on paper, relative to its line, as on screen.
    EXPECT_GT(std::abs(page.texts[0].height), heading->height * F / 2) << "not 0";
    // With no height in the settings there is no number to scale, so the printed height is bounded
    // by the line on screen: more than half of it and no taller than the line, with 1 for
    // rounding.
    EXPECT_LE(std::abs(page.texts[0].height), heading->height * F + 1);
}

// When the margins leave no room, OnBeginPrinting shows a message box and then the margins dialog.
// Cancel has to end the job, and OK has to go on with the new values, without starting printing
// again from the outside.
TEST_F(Printing, MarginsThatDoNotFitAskAgainAndCancelEndsTheJob)
{
    ShowPage("<P>some text");
    struct Case {
        const char* name;
        const char* left;
        const char* right;
    } cases[] = {{"5 + 5 inches on 8.5", "5.0\"", "5.0\""}, {"100 inches left", "250", "0"},
                 {"left + right the whole width", "4.0\"", "4.5\""}};
    for (const Case& c : cases) {
        Margins(c.left, c.right, "0", "0");
        boxes.boxes.clear();
        // Made anew in each round, so its count covers one case. The message is posted, not sent,
        // so the dialog handles it in its own loop after the answerer has returned. A count of 1
        // shows that Cancel does not bring the dialog up again.
        qortest::DialogAnswerer cancel([](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(Begin(), 0u) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes[0].text, "Print Margins must not overlap, and must fit on the page.");
        EXPECT_EQ(boxes.boxes[0].caption, "QOR Vindel");
        EXPECT_EQ(boxes.boxes[0].owner, view->m_hWnd);
        EXPECT_EQ(cancel.seen, 1) << c.name;
        EXPECT_EQ(Margin("Left"), c.left) << "Cancel writes nothing";
    }

    // Margins corrected in the dialog: the job goes on with them.
    Margins("5.0\"", "5.0\"", "0", "0");
    // 1.0 and 0.5 inch leave 7 of the 8.5 inches, so the second look at the margins succeeds and
    // no second box appears.
    qortest::DialogAnswerer fix([](HWND dialog) {
        SetDlgItemTextA(dialog, IDC_LEFT_MARGIN, "1.0\"");
        SetDlgItemTextA(dialog, IDC_RIGHT_MARGIN, "0.5\"");
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    boxes.boxes.clear();
    EXPECT_EQ(Begin(), 1u);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(Margin("Left"), "1.0\"");
    EXPECT_EQ(Margin("Right"), "0.5\"");
    EXPECT_FALSE(Page(1).texts.empty());
}

TEST_F(Printing, ThePrintMarginsDialogWritesOnOKOnly)
{
    ShowPage("<P>x");
    Margins("1.0\"", "2.0\"", "3.0\"", "4.0\"");
    struct Seen {
        std::string left, right, top, bottom;
        int focus = 0;
    } seen;
    {
        // The inner block ends this answerer before the one for OK is made, so the two do not both
        // wait for a dialog.
        qortest::DialogAnswerer cancel([&](HWND dialog) {
            char text[32];
            GetDlgItemTextA(dialog, IDC_LEFT_MARGIN, text, sizeof text);
            seen.left = text;
            GetDlgItemTextA(dialog, IDC_RIGHT_MARGIN, text, sizeof text);
            seen.right = text;
            GetDlgItemTextA(dialog, IDC_TOP_MARGIN, text, sizeof text);
            seen.top = text;
            GetDlgItemTextA(dialog, IDC_BOTTOM_MARGIN, text, sizeof text);
            seen.bottom = text;
            seen.focus = GetDlgCtrlID(GetFocus());
            // An edit made before Cancel: the unchanged setting checked below then proves that it
            // was thrown away, and not just that nothing had been typed.
            SetDlgItemTextA(dialog, IDC_LEFT_MARGIN, "9\"");
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        CPrintMarginsDlg dialog(view);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(seen.left, "1.0\"");
    EXPECT_EQ(seen.right, "2.0\"");
    EXPECT_EQ(seen.top, "3.0\"");
    EXPECT_EQ(seen.bottom, "4.0\"");
    EXPECT_EQ(seen.focus, IDC_LEFT_MARGIN);
    EXPECT_EQ(Margin("Left"), "1.0\"");

    qortest::DialogAnswerer ok([](HWND dialog) {
        SetDlgItemTextA(dialog, IDC_LEFT_MARGIN, "0.5\"");
        SetDlgItemTextA(dialog, IDC_RIGHT_MARGIN, "0.6\"");
        SetDlgItemTextA(dialog, IDC_TOP_MARGIN, "0.7\"");
        SetDlgItemTextA(dialog, IDC_BOTTOM_MARGIN, "0.8\"");
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    CPrintMarginsDlg dialog(view);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Margin("Left"), "0.5\"");
    EXPECT_EQ(Margin("Right"), "0.6\"");
    EXPECT_EQ(Margin("Top"), "0.7\"");
    EXPECT_EQ(Margin("Bottom"), "0.8\"");
}

TEST_F(Printing, APageIsPrintedToPostScriptPageByPageWithItsPicture)
{
    // Rows in PRE, a picture of four coloured quarters at the top of page 3.
    std::string html = "<PRE>";
    for (int i = 1; i <= 60; ++i)
        html += "Line " + std::to_string(i) + (i == 45 ? "\n</PRE><IMG SRC=\"quadrants.gif\"><PRE>" : "\n");
    html += "</PRE>";
    Margins("1.0\"", "1.0\"", "2.0\"", "1.0\"");
    // The picture as the GIF converter decodes it.
    std::string gif = qortest::ReadFile(qortest::ProgramDir() + "pictures\\quadrants.gif");
    Stream* s = Format_streamStack(Atom_for("image/gif"), Atom_for("www/inline_img"), nullptr, nullptr);
    ASSERT_TRUE(s);
    s->isa->put_block(s, gif.data(), (int)gif.size());
    // The decoder works on the finished data, so the slot holds a picture only after the stream is
    // freed.
    s->isa->free(s);
    ASSERT_TRUE(decodedImageSlot.image);
    ShowPage(html, 300, 300, [](CMyImage* picture) {
        CMyImage* decoded = decodedImageSlot.image;
        // Swapped, not copied, so each buffer keeps a single owner. Clearing the slot afterwards
        // takes away what the page's picture held before and leaves the decoded pixels with the
        // page.
        std::swap(picture->bits, decoded->bits);
        std::swap(picture->bitsSize, decoded->bitsSize);
        std::swap(picture->palette, decoded->palette);
        picture->width = decoded->width;
        picture->height = decoded->height;
        picture->hasBitmap = 1;
    });
    DecodedImageSlot_clear();

    answers.file = qortest::WinPath(dir + "page.ps");
    view->OnFilePrint();
    EXPECT_EQ(answers.printDialogs, 2) << "the print dialog, and the default printer asked once for the job";
    EXPECT_EQ(answers.fileDialogs, 1) << "the printer is a file port";
    for (DWORD size : answers.structSizes)
        EXPECT_EQ(size, sizeof(PRINTDLGA));
    for (HGLOBAL h : answers.handles)
        EXPECT_EQ(GlobalSize(h), 0u) << "every device handle freed";
    // The first dialog opened with its help context already set, and the last call after the job
    // put it back to 0.
    EXPECT_EQ(answers.helpDuringDialog.front(), 0xC01Bu);
    EXPECT_EQ(g_helpContexts.back(), 0u);

    auto pages = qortest::PostScriptPages(answers.file);
    const long pageHeight = ScreenPageHeight(1, 1, 2, 1, view->GetDocument()->viewSize.cx);
    // Taken from two neighbouring rows, so it includes whatever spacing the layout puts between
    // them.
    const long rowHeight = RunOf("Line 2")->bounds.top - RunOf("Line 1")->bounds.top;
    ASSERT_GT(rowHeight, 0);
    ASSERT_GE(pages.size(), 2u);
    // Every line once and in order; a page holds what fits.
    int next = 1;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> lines = linesOf(pages[p]);
        ASSERT_FALSE(lines.empty()) << "page " << p + 1;
        EXPECT_EQ(lines.front(), "Line " + std::to_string(next)) << "page " << p + 1;
        for (const std::string& line : lines)
            EXPECT_EQ(line, "Line " + std::to_string(next++)) << "page " << p + 1;
        // The largest number of rows that stays below the page height. With a page of 100 and rows
        // of 16 it is (100 + 15) / 16 - 1 = 6, or 96 pixels; with a page of exactly 96 it is 5, as
        // a row ending right at the page's edge goes to the next page. Later pages are not
        // counted, since one holds the picture and the last may be short.
        if (p == 0)
            EXPECT_EQ((long)lines.size(), (pageHeight + rowHeight - 1) / rowHeight - 1) << pages[p];
    }
    EXPECT_EQ(next, 61);

    // The picture on its page, its quarters where they belong.
    size_t onPage = 0;
    for (size_t p = 0; p < pages.size(); ++p)
        if (pages[p].find("Line 46") != std::string::npos)
            onPage = p + 1;
    ASSERT_GT(onPage, 0u);
    qortest::Picture shot = qortest::PostScriptPage(answers.file, (int)onPage, 100);
    ASSERT_GT(shot.width, 0);
    // A tolerance of 40 per channel lets the colours shift a little on the way through PostScript
    // while the four quarters stay far apart.
    auto like = [](COLORREF c, COLORREF want) {
        return abs(GetRValue(c) - GetRValue(want)) < 40 && abs(GetGValue(c) - GetGValue(want)) < 40 &&
               abs(GetBValue(c) - GetBValue(want)) < 40;
    };
    // Find the red quarter, then look at the others from it.
    int redX = -1, redY = -1;
    // Row by row from the top left, so the first red pixel is the corner of the red quarter, which
    // is the picture's own top left. The outer loop stops once redX is set, as the break leaves
    // only the inner one.
    for (int y = 0; y < shot.height && redX < 0; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (like(shot.At(x, y), RGB(200, 0, 0))) {
                redX = x;
                redY = y;
                break;
            }
    ASSERT_GE(redX, 0) << "the picture is on page " << onPage;
    // 20 picture pixels scaled by F (hundredths) at 100 dpi.
    const double F = (double)(850 - 200) / view->GetDocument()->viewSize.cx;
    // At 100 dpi a hundredth of an inch is one pixel, so F turns picture pixels straight into
    // pixels of the shot. With a view 300 wide, F is 2.17 and a quarter is 43 x 32; the samples
    // then lie 21 and 64 pixels to the right of the corner, in the middle of the quarters.
    const int quarterW = (int)(20 * F), quarterH = (int)(15 * F);
    (void)pageHeight;
    EXPECT_TRUE(like(shot.At(redX + quarterW / 2, redY + quarterH / 2), RGB(200, 0, 0)));
    EXPECT_TRUE(like(shot.At(redX + quarterW * 3 / 2, redY + quarterH / 2), RGB(0, 160, 0)));
    EXPECT_TRUE(like(shot.At(redX + quarterW / 2, redY + quarterH * 3 / 2), RGB(0, 0, 200)));
    EXPECT_TRUE(like(shot.At(redX + quarterW * 3 / 2, redY + quarterH * 3 / 2), RGB(0, 0, 0)));
    // Line 1 on page 1 sits below the top margin of 2 inches.
    qortest::Picture first = qortest::PostScriptPage(answers.file, 1, 100);
    int ink = -1;
    for (int y = 0; y < first.height && ink < 0; ++y)
        for (int x = 0; x < first.width; ++x)
            if (GetRValue(first.At(x, y)) < 128) {
                ink = y;
                break;
            }
    // The shot shows the whole paper, while margins count from the printable area. This is the
    // strip the printer leaves free at the top, converted to hundredths of an inch, which are
    // pixels here. The 25 below allow for the space above the letters.
    const int offsetY = GetDeviceCaps(printer, PHYSICALOFFSETY) * 100 / GetDeviceCaps(printer, LOGPIXELSY);
    EXPECT_GE(ink, 200 + offsetY);
    EXPECT_LT(ink, 200 + offsetY + 25);
}

TEST_F(Printing, TextPrintsAtTheScreenFontsScaledSizeInThePrintersOwnFacesWhereItHasThem)
{
    // The faces the suite installs, which the test printer has as its own,
    // one with a cell height, and one it lacks (printed as outlines).
    struct Face {
        const char* style;
        const char* face;
        // Negative asks for that em height, positive for a cell height. The one positive entry
        // covers the conversion between the two.
        int height;
        int weight;
        const char* text;
        const char* printedFamily;
    } faces[] = {
        {"Normal", "Liberation Serif", -16, 400, "Serif words", "Times"},
        {"Heading1", "Liberation Sans", -28, 700, "Sans heading", "Helvetica"},
        {"Heading2", "Liberation Sans", 30, 400, "Cell heading", "Helvetica"},
        {"Preformatted", "Liberation Mono", -14, 400, "Mono row", "Courier"},
        {"BlockQuote", "Tahoma", -16, 400, "Quoted outline", "Tahoma"},
    };
    for (const Face& f : faces) {
        // The style's name and " Font" make the settings section, so "Heading1" is written to
        // "Heading1 Font". This has to happen before ShowPage, which builds the page with these
        // fonts.
        std::string section = std::string(f.style) + " Font";
        WritePrivateProfileStringA(section.c_str(), "FaceName", f.face, Document_settingsFile());
        WritePrivateProfileStringA(section.c_str(), "Height", std::to_string(f.height).c_str(),
                                   Document_settingsFile());
        WritePrivateProfileStringA(section.c_str(), "Weight", std::to_string(f.weight).c_str(),
                                   Document_settingsFile());
    }
    Margins("1.0\"", "1.0\"", "1.0\"", "1.0\"");
    // Long enough to wrap in a view 300 pixels wide, so there are full lines to hold against the
    // right margin.
    const std::string words = " and a few more words that fill the printed line to its right margin";
    ShowPage("<P>Serif words" + words + "<H1>Sans heading</H1><H2>Cell heading</H2><PRE>Mono row 1\nMono row 2\n</PRE>"
             "<BLOCKQUOTE>Quoted outline" + words + "</BLOCKQUOTE>",
             300, 300);
    answers.file = qortest::WinPath(dir + "faces.ps");
    view->OnFilePrint();
    const double paperPoints = GetDeviceCaps(printer, PHYSICALWIDTH) * 72.0 / GetDeviceCaps(printer, LOGPIXELSX);
    std::vector<PrintedRun> runs = PrintedRuns(answers.file, 1, paperPoints);
    ASSERT_FALSE(runs.empty()) << "pdftohtml read the page";
    // Matches by prefix, as a printed run may go on with the words that follow. Null means that no
    // run starts with the text.
    auto runOf = [&](const std::string& text) -> const PrintedRun* {
        for (const PrintedRun& r : runs)
            if (r.text.rfind(text, 0) == 0)
                return &r;
        return nullptr;
    };
    PrintGeometry g;
    ASSERT_EQ(PrintGeometry_fromDC(&printerDC, PrintMargins{1, 1, 1, 1}, view->GetDocument()->viewSize.cx, &g),
              PRINT_FITS);
    const double F = g.scale;
    for (const Face& f : faces) {
        const PrintedRun* run = runOf(f.text);
        ASSERT_TRUE(run) << f.text;
        EXPECT_NE(run->family.find(f.printedFamily), std::string::npos) << f.text << " printed in " << run->family;
        // The em the screen font has, scaled as the printer's font is asked:
        // a cell height holds the em in the face's own proportion.
        double em = std::abs((double)(long)(f.height * F));
        // A cell is the em plus the internal leading, so the expected em is the cell times (height
        // - leading) / height. The ratio is measured on a font 1000 high to keep rounding small: a
        // leading of 130 would give 0.87, and a scaled cell of 60 an em of 52.2.
        if (f.height > 0) {
            HDC screen = GetDC(nullptr);
            HFONT big = CreateFontA(1000, 0, 0, 0, f.weight, 0, 0, 0, 0, 0, 0, PROOF_QUALITY, 0, f.face);
            HGDIOBJ old = SelectObject(screen, big);
            TEXTMETRICA tm = {};
            GetTextMetricsA(screen, &tm);
            SelectObject(screen, old);
            DeleteObject(big);
            ReleaseDC(nullptr, screen);
            em *= (double)(tm.tmHeight - tm.tmInternalLeading) / tm.tmHeight;
        }
        // Points to hundredths of an inch: 36 points are 50.
        const double printedEm = run->emPoints * 100 / 72;
        EXPECT_NEAR(printedEm, em, em * 0.04) << f.text << ": em in hundredths of an inch";
    }
    // Widths as on screen: every run between the margins (points from the
    // paper's edge, where the printable area starts at the printer's offset).
    const double offsetX = GetDeviceCaps(printer, PHYSICALOFFSETX) * 72.0 / GetDeviceCaps(printer, LOGPIXELSX);
    for (const PrintedRun& r : runs) {
        // 0.72 turns hundredths of an inch into points, so a margin of 100 is 72 points. One point
        // of slack on either side takes up rounding.
        EXPECT_GE(r.left, offsetX + g.left * 0.72 - 1) << r.text;
        EXPECT_LE(r.left + r.width, offsetX + (g.left + g.printableWidth) * 0.72 + 1) << r.text;
    }
    // Rows as far apart as on screen, scaled.
    const PrintedRun* one = runOf("Mono row 1");
    const PrintedRun* two = runOf("Mono row 2");
    ASSERT_TRUE(one && two);
    const long rows = RunOf("Mono row 2")->bounds.top - RunOf("Mono row 1")->bounds.top;
    // The distance between the rows is compared, not their positions, so margins and the printer's
    // offset drop out.
    EXPECT_NEAR((two->top - one->top) * 100 / 72, rows * F, 1.5);
}

TEST_F(Printing, PrintWhileALoadRunsIsRefused)
{
    ShowPage("<P>x");
    // Marks a load as running. Both commands have to look at it before they open a dialog, start a
    // job or enter the preview.
    loadBusy = 1;
    answers.file = qortest::WinPath(dir + "never.ps");
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(answers.fileDialogs, 0);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const qortest::Box& box : boxes.boxes) {
        EXPECT_EQ(box.caption, "Already Loading Document");
        EXPECT_EQ(box.text, "QorVindel is currently loading a document.  Please wait or cancel the current transfer.");
    }
    EXPECT_FALSE(frame->InPrintPreview());
    // The file the job would have written was not created, so nothing was started behind the
    // message box.
    EXPECT_EQ(GetFileAttributesA(answers.file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Printing, PreviewShowsThePagesThePrinterWould)
{
    std::string html = "<PRE>";
    for (int i = 1; i <= 80; ++i)
        html += "Line " + std::to_string(i) + "\n";
    html += "</PRE>";
    Margins("1.0\"", "1.0\"", "1.0\"", "1.0\"");
    ShowPage(html, 300, 300);
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(frame->InPrintPreview());
    // The preview state points to a view only while the preview is open, hence the fatal check
    // before it.
    CPreviewView* preview = frame->m_pPreviewState->pPreview;
    UINT pages = preview->m_pInfo->GetMaxPage();
    ASSERT_GE(pages, 2u);
    EXPECT_EQ(preview->CurrentPage(), 1u);
    EXPECT_FALSE(view->GetStyle() & WS_VISIBLE);
    auto texts = [&](UINT page) {
        // RenderPage hands over a metafile that the caller has to delete. It is read by the same
        // callback as the printed pages, so the two can be compared in the same terms.
        HENHMETAFILE meta = preview->RenderPage(page);
        Player player;
        EnumEnhMetaFile(nullptr, meta, record, &player, nullptr);
        DeleteEnhMetaFile(meta);
        return player.page.texts;
    };
    auto one = texts(1);
    auto two = texts(2);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(one.front().text.substr(0, 6), "Line 1");
    EXPECT_EQ(two.front().text, "Line " + std::to_string(one.size() + 1));
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(preview->CurrentPage(), 2u);
    // Closing has to undo what opening did: the page's view is shown again and is once more the
    // frame's active view.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
    EXPECT_FALSE(frame->InPrintPreview());
    EXPECT_TRUE(view->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(frame->GetActiveView(), view);
}

TEST_F(Printing, PrintDrawDrawsThePageInHundredthsOfAnInch)
{
    ShowPage("<P>drawn");
    RECT bounds = {0, 0, 21590, 27940};
    HDC recording = CreateEnhMetaFileA(printer, nullptr, &bounds, nullptr);
    CDC dc;
    dc.Attach(recording);
    // Set to something other than a new DC's MM_TEXT, so that the check after the call can tell a
    // mode that was given back from one that was merely reset.
    SetMapMode(recording, MM_ANISOTROPIC);
    view->PrintDraw(&dc);
    EXPECT_EQ(GetMapMode(recording), MM_ANISOTROPIC) << "the map mode given back";
    dc.Detach();
    HENHMETAFILE meta = CloseEnhMetaFile(recording);
    Player player;
    EnumEnhMetaFile(nullptr, meta, record, &player, nullptr);
    DeleteEnhMetaFile(meta);
    EXPECT_NE(Joined(player.page).find("drawn"), std::string::npos);
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
