// Find Next of a word found only at the end of a 1 MB page, from the top of
// the page laid out in a view, beside grep -ic of the page's text in the
// same run.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "document.h"
#include "doccache.h"
#include "htmlstream.h"
#include "anchor.h"
#include "view.h"
#include "viewcmds.h"
#include "qorbench.h"
#include "benchdoc.h"
#include "benchpage.h"

#include <cstdio>
#include <string>

using namespace bench;

namespace {

// Builds a 1 MB page whose last paragraph holds a word that occurs nowhere else, shows it in a
// real frame and view, and times Find_next from the first line to that word. Then it times grep on
// the same text in a file and prints both times and their ratio. The search starts from the view's
// line list, so the document is attached and drawn before the timing. A missing frame, document or
// match ends the run with 1.
const char kWord[] = "Zanzibarian";

} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = unixPath(cwd) + "/find";
    CreateDirectoryA(winPath(dir).c_str(), nullptr);
    // Opening for writing empties the file, so settings left by an earlier run do not carry over.
    std::string settings = winPath(dir + "/qorvdl.ini");
    if (FILE* f = std::fopen(settings.c_str(), "wb"))
        std::fclose(f);
    Shell_setSettingsFile(settings.c_str());
    Engine_wire();
    DocCache_configure(DOCCACHE_COUNT, 1);

    std::string page = Bench_htmlPage(1u << 20);
    page.insert(page.rfind("</BODY>"), std::string("<P>The last word: ") + kWord + ".\n");
    // The text grep reads: the page without its tags.
    std::string text;
    // Newlines outside tags are kept, which matters because grep -c counts lines; entities stay
    // undecoded.
    for (size_t i = 0, inTag = 0; i < page.size(); ++i) {
        if (page[i] == '<')
            inTag = 1;
        else if (page[i] == '>')
            inTag = 0;
        else if (!inTag)
            text += page[i];
    }
    if (FILE* f = std::fopen(winPath(dir + "/page.txt").c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    CFrameWnd* frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CWinvindeView);
    if (!frame->Create(nullptr, "bench", WS_POPUP, CRect(0, 0, 1002, 702), nullptr, nullptr, 0, &context)) {
        std::fprintf(stderr, "find: no frame\n");
        return 1;
    }
    auto* view = (CWinvindeView*)frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    CWinvindeDoc* doc = Bench_buildDocument(page, "file:///find.html");
    if (!view || !doc) {
        std::fprintf(stderr, "find: the page was not built\n");
        return 1;
    }
    view->OnInitialUpdate();
    view->SetDocument(doc);
    {
        CClientDC dc(view);
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
    }
    // Case-blind, as the Find dialog searches by default.
    bool found = true;
    double find = bestSeconds([&] {
        // Made afresh in each run, so each search starts at the top.
        FindPlace place{view->lineList, view->lineList ? view->lineList->line : nullptr,
                        view->lineList && view->lineList->line ? view->lineList->line->text : nullptr};
        LineItem* item = Find_next(place, kWord, false);
        // A match near the top would be the wrong one, and one bad run keeps found false.
        found = found && item != nullptr && item->bounds.top > 10000;
        return found;
    });
    if (!found || find <= 0) {
        std::fprintf(stderr, "find: Find Next did not find the word at the end\n");
        return 1;
    }
    std::string why;
    // An untimed run first checks the count. Comparing two characters with "1\n" rejects counts
    // such as 10.
    if (!shell(std::string("grep -ic ") + kWord + " page.txt > count.txt", dir, 30000, &why) ||
        readFile(dir + "/count.txt").substr(0, 2) != "1\n") {
        std::fprintf(stderr, "find: grep did not find the word once: %s\n", why.c_str());
        return 1;
    }
    double grep = toolSeconds(std::string("grep -ic ") + kWord + " page.txt", dir, &why);
    if (grep <= 0) {
        std::fprintf(stderr, "find: %s\n", why.c_str());
        return 1;
    }
    std::printf("find_1mb_ms: %.3f ms\n", find * 1000);
    std::printf("grep_1mb_ms: %.3f ms\n", grep * 1000);
    // Below 1 means Find Next was the faster.
    std::printf("find_vs_grep: %.2f\n", find / grep);
    // The view lets go of the document before the cache deletes it.
    view->SetDocument(nullptr);
    frame->DestroyWindow();
    DocCache_deleteAll();
    return 0;
}
