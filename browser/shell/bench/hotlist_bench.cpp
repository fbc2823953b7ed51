// Loading and saving a hotlist of 10 000 documents in three levels (10
// sublists of 10 sublists of 100 documents), beside a Python reader and
// writer of the same format timed inside the interpreter. The Python copy
// must come out byte for byte like ours.
#include "hotlist.h"
#include "services.h"

#include "qorbench.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kDocuments = 10000;

bool makeHotlist(const std::string& path)
{
    HotlistItem* top = Hotlist_create("Ten thousand", path.c_str());
    int n = 0;
    for (int i = 0; i < 10; ++i) {
        std::string area = "Area " + std::to_string(i);
        HotlistItem* a = HotlistFolder_addSublist(-1, area.c_str(), top, top->folder.get());
        for (int j = 0; j < 10; ++j) {
            std::string shelf = area + " shelf " + std::to_string(j);
            HotlistItem* s = HotlistFolder_addSublist(-1, shelf.c_str(), a, a->folder.get());
            for (int k = 0; k < 100; ++k, ++n) {
                std::string title = "Document number " + std::to_string(n) + " of the collection";
                std::string url = "http://www" + std::to_string(i) + ".example.com/shelf" + std::to_string(j) +
                                  "/page" + std::to_string(k) + ".html?from=hotlist&n=" + std::to_string(n);
                HotlistFolder_addDocument(-1, title.c_str(), url.c_str(), s, s->folder.get());
            }
        }
    }
    BOOL saved = Hotlist_save(top);
    HotlistRegistry_remove(top);
    return saved && n == kDocuments;
}

// Best of five loads and saves, the tree deleted outside the clock; 0 on failure.
double timeLoadSave(const std::string& path)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        double start = bench::now();
        HotlistItem* loaded = Hotlist_load(path.c_str(), 0);
        bool saved = loaded && Hotlist_save(loaded);
        double took = bench::now() - start;
        if (!saved)
            return 0;
        HotlistRegistry_remove(loaded);
        if (took < best)
            best = took;
    }
    return best;
}

} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = bench::unixPath(cwd) + "/hotlist";
    CreateDirectoryA(bench::winPath(dir).c_str(), nullptr);
    Shell_setSettingsFile(bench::winPath(dir + "/qorvdl.ini").c_str());
    const std::string file = dir + "/ten_thousand.hot";
    if (!makeHotlist(bench::winPath(file))) {
        std::printf("error: the hotlist could not be written in %s\n", dir.c_str());
        return 1;
    }
    std::string written = bench::readFile(file);
    double ours = timeLoadSave(bench::winPath(file));
    bool same = bench::readFile(file) == written;

    const std::string copy = dir + "/python.hot", times = dir + "/python.txt";
    DeleteFileA(bench::winPath(times).c_str());
    std::string why;
    std::string command = "/usr/bin/python3 '" HOTLIST_PEER_SCRIPT "' '" + file + "' '" + copy + "' '" + times + "'";
    bool peerRan = bench::shell(command, dir, 300000, &why);
    char* rest = nullptr;
    std::string result = peerRan ? bench::readFile(times) : std::string();
    double peer = std::strtod(result.c_str(), &rest);
    long peerEntries = std::strtol(rest, nullptr, 10);

    std::printf("hotlist_10k_s: %.4f s\n", ours);
    std::printf("python_hotlist_10k_s: %.4f s\n", peer);
    // Above 1 when our load and save take less time than Python's.
    if (ours > 0 && peer > 0)
        std::printf("hotlist_vs_python: %.2f\n", peer / ours);
    int status = 0;
    if (ours <= 0 || !same) {
        std::printf("error: the hotlist did not load and save to the same file\n");
        status = 1;
    }
    if (!peerRan || peer <= 0) {
        std::printf("error: the Python peer failed: %s\n", why.c_str());
        status = 1;
    } else if (peerEntries != kDocuments + 110 || bench::readFile(copy) != written) {
        std::printf("error: the Python peer did not write the same hotlist\n");
        status = 1;
    }
    return status;
}
