// Printing a page of about 100 printed pages (the html benchmark's mix of
// headings, paragraphs, lists, anchors and PRE, with a GIF picture every
// few sections) in the faces the suite installs to a PostScript file
// through the prefix's printer, beside html2ps of the same HTML file in the
// same run.
//
// We print a page already laid out on screen (the line list is reused);
// html2ps parses, lays out and writes the pages in one go.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "afxprint.h"
#include "anchor.h"
#include "document.h"
#include "doccache.h"
#include "format.h"
#include "htmlstream.h"
#include "imagestreams.h"
#include "print.h"
#include "view.h"
#include "qorbench.h"
#include "benchdoc.h"
#include "benchpage.h"

#include <cstdio>
#include <string>

using namespace bench;

namespace {

std::string g_output;   // where the job writes (a Windows path)

// The print dialog picks the default printer; the file dialog names g_output.
BOOL answer(void*, AfxCommonDialogKind kind, void* p)
{
    if (kind == afxPrintDlg) {
        auto* pd = (PRINTDLGA*)p;
        DWORD asked = pd->Flags;
        pd->Flags |= PD_RETURNDEFAULT;
        BOOL ok = PrintDlgA(pd);
        pd->Flags = asked & ~PD_RETURNDEFAULT;
        return ok;
    }
    if (kind == afxSaveFile) {
        auto* ofn = (OPENFILENAMEA*)p;
        lstrcpynA(ofn->lpstrFile, g_output.c_str(), ofn->nMaxFile);
        return TRUE;
    }
    return FALSE;
}

std::string page(int sections)
{
    std::string html = "<HTML><HEAD><TITLE>Print</TITLE></HEAD><BODY>\n";
    for (int n = 0; n < sections; ++n) {
        html += "<H2>Section " + std::to_string(n) + "</H2>\n<P>Some text with <B>bold</B> and <I>italic</I> words, "
                "a <A HREF=\"page" + std::to_string(n) + ".html\">link</A> and &amp; an entity, long enough to "
                "run over more than one line of the printed page and be broken between words.\n"
                "<UL><LI>first item<LI>second item<LI>third</UL>\n"
                "<PRE>  preformatted   text\n  line two &lt;x&gt;\n</PRE>\n"
                "<OL><LI>one<LI>two</OL><P>Closing paragraph of the section.\n";
        if (n % 8 == 0)
            html += "<P><IMG SRC=\"picture.gif\">\n";
    }
    return html + "</BODY></HTML>\n";
}

// Every picture of the page gets the decoded GIF's rows, as a fetch would.
bool attachPictures(CWinvindeDoc* doc, const std::string& gif)
{
    int pictures = 0;
    for (CHyperTextObj* e = doc->firstElement; e; e = e->next) {
        if (e->kind != ELEMENT_IMAGE)
            continue;
        Stream* s = Format_streamStack(Atom_for("image/gif"), Atom_for("www/inline_img"), nullptr, nullptr);
        if (!s)
            return false;
        s->isa->put_block(s, gif.data(), (int)gif.size());
        s->isa->free(s);
        CMyImage* decoded = decodedImageSlot.image;
        if (!decoded)
            return false;
        auto* image = (CMyImage*)e->object;
        std::swap(image->bits, decoded->bits);
        std::swap(image->bitsSize, decoded->bitsSize);
        std::swap(image->palette, decoded->palette);
        image->width = decoded->width;
        image->height = decoded->height;
        image->hasBitmap = 1;
        DecodedImageSlot_clear();
        ++pictures;
    }
    return pictures > 0;
}

int countPages(const std::string& ps)
{
    int pages = 0;
    for (size_t at = 0; (at = ps.find("\n%%Page:", at)) != std::string::npos; ++at)
        ++pages;
    return pages;
}

} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = unixPath(cwd) + "/print";
    CreateDirectoryA(winPath(dir).c_str(), nullptr);
    // The faces the suite installs, and 1-inch margins.
    std::string settings = winPath(dir + "/qorvdl.ini");
    std::string installed = readFile(std::string(QOR_SOURCE_DIR) + "/tools/dist/QORVDL.INI");
    if (installed.find("[Normal Font]") == std::string::npos) {
        std::fprintf(stderr, "print: the installed settings were not found\n");
        return 1;
    }
    if (FILE* f = std::fopen(settings.c_str(), "wb")) {
        std::fputs(installed.c_str(), f);
        std::fputs("\r\n[Print Margins]\r\nLeft=1.0\"\r\nRight=1.0\"\r\nTop=1.0\"\r\nBottom=1.0\"\r\n", f);
        std::fclose(f);
    }
    Shell_setSettingsFile(settings.c_str());
    Engine_wire();
    DocCache_configure(DOCCACHE_COUNT, 1);
    AfxSetCommonDialogProc(answer, nullptr);

    std::string gif = readFile(std::string(QOR_SOURCE_DIR) + "/browser/document/tests/pictures/interlaced.gif");
    if (gif.empty() || !shell("cp '" + std::string(QOR_SOURCE_DIR) + "/browser/document/tests/pictures/interlaced.gif' picture.gif", dir, 10000)) {
        std::fprintf(stderr, "print: no picture\n");
        return 1;
    }

    CFrameWnd* frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CWinvindeView);
    if (!frame->Create(nullptr, "bench", WS_POPUP, CRect(0, 0, 802, 602), nullptr, nullptr, 0, &context)) {
        std::fprintf(stderr, "print: no frame\n");
        return 1;
    }
    auto* view = (CWinvindeView*)frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    view->OnInitialUpdate();
    auto show = [&](int sections, const std::string& file) -> CWinvindeDoc* {
        view->SetDocument(nullptr);
        DocCache_deleteAll();
        std::string html = page(sections);
        if (FILE* f = std::fopen(winPath(dir + "/" + file).c_str(), "wb")) {
            std::fwrite(html.data(), 1, html.size(), f);
            std::fclose(f);
        }
        CWinvindeDoc* doc = Bench_buildDocument(html, "file://" + dir + "/" + file);
        if (!doc || !attachPictures(doc, gif))
            return nullptr;
        view->SetDocument(doc);
        CClientDC dc(view);
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
        return doc;
    };
    auto printedPages = [&]() {
        CPrintInfo info;
        CDC printer;
        if (!view->OnPreparePrinting(&info))
            return 0u;
        printer.Attach(info.m_pPD->m_pd.hDC);
        info.m_pPD->m_pd.hDC = nullptr;
        view->OnBeginPrinting(&printer, &info);
        UINT pages = info.m_bContinuePrinting ? info.GetMaxPage() : 0;
        view->OnEndPrinting(&printer, &info);
        printer.DeleteDC();
        return pages;
    };

    g_output = winPath(dir + "/page.ps");
    // About 100 printed pages: a first guess, then scaled once.
    int sections = 40;
    if (!show(sections, "page.html")) {
        std::fprintf(stderr, "print: the page was not built\n");
        return 1;
    }
    UINT guess = printedPages();
    if (guess == 0) {
        std::fprintf(stderr, "print: no printed pages (is there a default printer?)\n");
        return 1;
    }
    sections = sections * 100 / (int)guess;
    if (!show(sections, "page.html")) {
        std::fprintf(stderr, "print: the page was not built\n");
        return 1;
    }

    double ours = bestSeconds([&] {
        DeleteFileA(g_output.c_str());
        view->OnFilePrint();
        return GetFileAttributesA(g_output.c_str()) != INVALID_FILE_ATTRIBUTES;
    });
    int pages = countPages(readFile(dir + "/page.ps"));
    // The same pages recorded as the preview records them: our walk and
    // drawing without the printer driver.
    double recorded = bestSeconds([&] {
        CPrintInfo info;
        info.m_bPreview = TRUE;
        if (!view->OnPreparePrinting(&info))
            return false;
        CDC printer;
        printer.Attach(info.m_pPD->m_pd.hDC);
        info.m_pPD->m_pd.hDC = nullptr;
        view->OnBeginPrinting(&printer, &info);
        for (info.m_nCurPage = 1; info.m_nCurPage <= info.GetMaxPage(); ++info.m_nCurPage) {
            HDC recording = CreateEnhMetaFileA(printer.m_hDC, nullptr, nullptr, nullptr);
            CDC dc;
            dc.Attach(recording);
            dc.m_bPrinting = TRUE;
            view->OnPrint(&dc, &info);
            dc.Detach();
            DeleteEnhMetaFile(CloseEnhMetaFile(recording));
        }
        view->OnEndPrinting(&printer, &info);
        printer.DeleteDC();
        return true;
    });
    if (ours <= 0 || pages < 50) {
        std::fprintf(stderr, "print: the job wrote %d pages\n", pages);
        return 1;
    }

    // html2ps on the same file, letter paper with the same margins. It
    // writes a PostScript program that breaks its pages when it runs:
    // ghostscript running it (the bbox device, one box per page) counts
    // them, and is timed beside it as the rest of html2ps's work.
    if (FILE* f = std::fopen(winPath(dir + "/html2ps.rc").c_str(), "wb")) {
        std::fputs("@html2ps { paper { type: letter; } }\n@page { margin-left: 1in; margin-right: 1in; "
                   "margin-top: 1in; margin-bottom: 1in; }\n", f);
        std::fclose(f);
    }
    std::string why;
    const std::string peer = "html2ps -f html2ps.rc page.html > html2ps.ps";
    const std::string laidOut = peer + " && gs -q -dBATCH -dNOPAUSE -sDEVICE=bbox html2ps.ps 2> html2ps.boxes";
    if (!shell(laidOut, dir, 300000, &why)) {
        std::fprintf(stderr, "print: html2ps did not print the page: %s\n", why.c_str());
        return 1;
    }
    int theirPages = 0;
    std::string boxes = readFile(dir + "/html2ps.boxes");
    for (size_t at = 0; (at = boxes.find("%%HiResBoundingBox", at)) != std::string::npos; ++at)
        ++theirPages;
    if (theirPages < 50) {
        std::fprintf(stderr, "print: html2ps printed %d pages\n", theirPages);
        return 1;
    }
    double theirs = toolSeconds(peer, dir, &why);
    double theirsLaidOut = theirs > 0 ? toolSeconds(laidOut, dir, &why) : 0;
    if (theirs <= 0 || theirsLaidOut <= 0) {
        std::fprintf(stderr, "print: %s\n", why.c_str());
        return 1;
    }

    std::printf("print_100p_s: %.3f s\n", ours);
    std::printf("html2ps_100p_s: %.3f s\n", theirs);
    std::printf("print_vs_html2ps: %.2f\n", theirs / ours);
    std::printf("html2ps_gs_100p_s: %.3f s\n", theirsLaidOut);
    std::printf("print_vs_html2ps_gs: %.2f\n", theirsLaidOut / ours);
    std::printf("print_pages: %d\n", pages);
    std::printf("print_recorded_100p_s: %.3f s\n", recorded);
    std::printf("html2ps_pages: %d\n", theirPages);

    view->SetDocument(nullptr);
    frame->DestroyWindow();
    DocCache_deleteAll();
    AfxSetCommonDialogProc(nullptr, nullptr);
    return 0;
}
