// Laying out a 5 MB page (the html benchmark's mix of headings, paragraphs,
// lists, anchors and PRE) from a local file in a view 1000 pixels wide,
// beside w3m -dump -cols 120 of the same file in the same run; then the
// same page laid out again at 700 pixels, and one band painted at the
// page's end and at its top.
//
// Both sides read the file, parse the HTML and break its text into lines:
// w3m natively with a fixed width per character, we under Wine, measuring
// each run of text in its font.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "document.h"
#include "doccache.h"
#include "hooks.h"
#include "htmlstream.h"
#include "anchor.h"
#include "layout.h"
#include "style.h"
#include "view.h"
#include "qorbench.h"
#include "benchdoc.h"
#include "benchpage.h"

#include <cstdio>
#include <string>

using namespace bench;

namespace {

const size_t kPageSize = 5u << 20;

std::string g_settings;

// A hidden frame with the view, and a picture to paint into.
struct Window {
    CFrameWnd* frame = nullptr;
    CWinvindeView* view = nullptr;
    HDC memory = nullptr;
    HBITMAP picture = nullptr;
    CDC dc;

    bool Open(int width, int height)
    {
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CWinvindeView);
        if (!frame->Create(nullptr, "bench", WS_POPUP, CRect(0, 0, width + 2, height + 2), nullptr, nullptr, 0,
                           &context))
            return false;
        view = (CWinvindeView*)frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (!view)
            return false;
        view->OnInitialUpdate();
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        memory = CreateCompatibleDC(nullptr);
        void* bits;
        picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(memory, picture);
        dc.Attach(memory);
        return true;
    }
    void Resize(int width, int height)
    {
        frame->SetWindowPos(nullptr, 0, 0, width + 2, height + 2, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        frame->RecalcLayout();
    }
    // A page shown before left its vertical bar: the new one is laid out
    // at the width the bar leaves, once.
    void KeepVerticalBar() { view->SetScrollSizes(MM_TEXT, CSize(10, 1000000)); }
    void Paint()
    {
        int saved = dc.SaveDC();
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
        dc.RestoreDC(saved);
        GdiFlush();
    }
};

CWinvindeDoc* buildFromFile(const std::string& path)
{
    std::string page = readFile(path);
    return page.empty() ? nullptr : Bench_buildDocument(page, "file://" + path);
}

long countWords(const CWinvindeDoc* doc)
{
    long words = 0;
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next) {
        if (!e->text)
            continue;
        bool inWord = false;
        for (const char* p = *e->text; *p; ++p) {
            bool blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
            words += !blank && !inWord;
            inWord = !blank;
        }
    }
    return words;
}

} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = unixPath(cwd) + "/layout";
    CreateDirectoryA(winPath(dir).c_str(), nullptr);
    g_settings = winPath(dir + "/qorvdl.ini");
    // The settings of a new user: every style in its default face and size.
    if (FILE* f = std::fopen(g_settings.c_str(), "wb"))
        std::fclose(f);
    Shell_setSettingsFile(g_settings.c_str());
    // The engine as it ships; the benchmark's own window stands for the frame.
    Engine_wire();
    DocCache_configure(DOCCACHE_COUNT, 1);

    std::string page = Bench_htmlPage(kPageSize);
    const std::string file = dir + "/page.html";
    if (FILE* f = std::fopen(winPath(file).c_str(), "wb")) {
        std::fwrite(page.data(), 1, page.size(), f);
        std::fclose(f);
    }

    Window window;
    if (!window.Open(1000, 700)) {
        std::fprintf(stderr, "layout: no view\n");
        return 1;
    }
    // From the file to the end of the layout, best of three.
    double ours = 1e9;
    long extentCalls = 0, words = 0;
    CWinvindeDoc* doc = nullptr;
    for (int i = 0; i < 3; ++i) {
        window.view->SetDocument(nullptr);
        DocCache_deleteAll();
        window.KeepVerticalBar();
        Layout_resetStats();
        double start = now();
        doc = buildFromFile(file);
        if (!doc)
            break;
        window.view->SetDocument(doc);
        window.Paint();
        double took = now() - start;
        if (Layout_stats().passes != 1) {
            std::fprintf(stderr, "layout: %ld layouts for one page\n", Layout_stats().passes);
            return 1;
        }
        extentCalls = Layout_stats().extentCalls;
        if (took < ours)
            ours = took;
    }
    if (!doc) {
        std::fprintf(stderr, "layout: the page was not built\n");
        return 1;
    }
    words = countWords(doc);

    // The same document at 700 pixels.
    window.Resize(700, 700);
    double start = now();
    window.Paint();
    double relayout = now() - start;

    // One band at the end and at the top, repainted from the lines kept.
    auto band = [&](long y) {
        window.view->ScrollToPosition(CPoint(0, y));
        window.Paint();   // the scroll is remembered by the page
        const int rounds = 20;
        double begin = now();
        for (int i = 0; i < rounds; ++i)
            window.Paint();
        return (now() - begin) / rounds * 1000;
    };
    long passes = Layout_stats().passes;
    double endMs = band(doc->viewSize.cy);
    double topMs = band(0);
    if (Layout_stats().passes != passes) {
        std::fprintf(stderr, "layout: a repaint laid the page out\n");
        return 1;
    }

    // w3m on the same file; a w3m that is missing or fails fails the benchmark.
    std::string why;
    if (!shell("w3m -dump -cols 120 page.html > w3m.txt", dir, 120000, &why) || readFile(dir + "/w3m.txt").size() < 100000) {
        std::fprintf(stderr, "layout: w3m did not dump the page: %s\n", why.c_str());
        return 1;
    }
    double w3m = toolSeconds("w3m -dump -cols 120 page.html", dir, &why);
    if (w3m <= 0) {
        std::fprintf(stderr, "layout: %s\n", why.c_str());
        return 1;
    }

    std::printf("layout_5mb_s: %.3f s\n", ours);
    std::printf("w3m_dump_5mb_s: %.3f s\n", w3m);
    std::printf("layout_vs_w3m: %.2f\n", w3m / ours);
    std::printf("relayout_5mb_s: %.3f s\n", relayout);
    std::printf("extent_calls_per_word: %.3f\n", words ? (double)extentCalls / words : 0.0);
    std::printf("band_paint_end_ms: %.3f ms\n", endMs);
    std::printf("band_paint_top_ms: %.3f ms\n", topMs);

    window.view->SetDocument(nullptr);
    window.frame->DestroyWindow();
    DocCache_deleteAll();
    StyleSheet_free();
    return 0;
}
