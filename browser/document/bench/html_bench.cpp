// Parsing and building a 5 MB HTML page (headings, paragraphs, lists,
// anchors, PRE) beside xmllint --html and Python's html.parser on the same
// file, in one run. The tools are Linux programs that Wine starts.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "document.h"
#include "doccache.h"
#include "hooks.h"
#include "htmlstream.h"
#include "anchor.h"
#include "style.h"
#include "qorbench.h"
#include "benchdoc.h"
#include "benchpage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace bench;

namespace {

const size_t kPageSize = 5u << 20;



bool build(const std::string& page)
{
    return Bench_buildDocument(page, "http://bench.example/page.html") && DocCache_count() == 1;
}

} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = unixPath(cwd) + "/html";
    CreateDirectoryA(winPath(dir).c_str(), nullptr);
    Shell_setSettingsFile(winPath(dir + "/qorvdl.ini").c_str());
    // The engine as it ships; no frame.
    Engine_wire();
    DocCache_configure(DOCCACHE_COUNT, 1);

    std::string page = Bench_htmlPage(kPageSize);
    if (FILE* f = std::fopen(winPath(dir + "/page.html").c_str(), "wb")) {
        std::fwrite(page.data(), 1, page.size(), f);
        std::fclose(f);
    }
    const double mb = page.size() / 1e6;
    // The document is built, then deleted outside the time measured.
    double ours = 1e9;
    for (int i = 0; i < 3; ++i) {
        double start = now();
        bool ok = build(page);
        double took = now() - start;
        DocCache_deleteAll();
        if (!ok) {
            ours = 0;
            break;
        }
        if (took < ours)
            ours = took;
    }
    std::string xmllintError, pythonError;
    double xmllint = toolSeconds("xmllint --html --noout page.html", dir, &xmllintError);
    if (FILE* f = std::fopen(winPath(dir + "/parse.py").c_str(), "wb")) {
        std::fputs("import html.parser\np = html.parser.HTMLParser()\n"
                   "p.feed(open('page.html', encoding='latin-1').read())\np.close()\n", f);
        std::fclose(f);
    }
    double python = toolSeconds("/usr/bin/python3 parse.py", dir, &pythonError);
    int result = 0;
    if (ours > 0)
        std::printf("html_build_mb_s: %.1f MB/s\n", mb / ours);
    else {
        std::printf("error: the page did not become one document\n");
        result = 1;
    }
    // A peer that fails fails the benchmark.
    if (xmllint > 0)
        std::printf("xmllint_mb_s: %.1f MB/s\n", mb / xmllint);
    else {
        std::printf("error: %s\n", xmllintError.c_str());
        result = 1;
    }
    if (python > 0)
        std::printf("python_html_mb_s: %.1f MB/s\n", mb / python);
    else {
        std::printf("error: %s\n", pythonError.c_str());
        result = 1;
    }
    if (ours > 0 && xmllint > 0)
        std::printf("html_vs_xmllint: %.2f\n", xmllint / ours);
    StyleSheet_free();
    Engine_unwire();
    return result;
}
