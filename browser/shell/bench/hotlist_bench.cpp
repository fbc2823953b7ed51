// Loading and saving a hotlist of 10 000 documents in three levels (10
// sublists of 10 sublists of 100 documents), beside a Python reader and
// writer of the same format timed inside the interpreter. The Python copy
// must come out byte for byte like ours. Then the menus of 20 hotlists of
// 99 entries built on a menu bar, and a sublist of 2 000 entries opened in
// the Hotlists window.
#include "hotlist.h"
#include "hotlistmenu.h"
#include "hotlistmgr.h"
#include "services.h"

#include "qorbench.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Ten areas of ten shelves of 100 documents. makeHotlist checks its own count against this, and
// main adds the 110 sublists to it to check the Python peer.
const int kDocuments = 10000;

// Builds the tree in memory, saves it once and takes it out of the registry, so the timed loads
// start from the file alone.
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
            // n runs on across all three loops, which keeps titles and addresses distinct: area 2,
            // shelf 3, page 4 is document 234.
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
        // A failed load skips the save. Hotlist_save gets no path, so the tree has to know its
        // file; main afterwards compares the file at the loaded path with its first contents.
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

// Best of five builds of the menu bar with 20 hotlists of 99 documents, in ms.
double timeMenus(const std::string& dir)
{
    for (int n = 0; n < 20; ++n) {
        std::string path = dir + "\\menu" + std::to_string(n) + ".hot";
        HotlistItem* top = Hotlist_create(("Menu " + std::to_string(n)).c_str(), path.c_str());
        // Marks the hotlist as one to be shown as a menu; the hotlists are built once and serve
        // all five rounds.
        top->isMenu = 1;
        for (int i = 0; i < 99; ++i)
            HotlistFolder_addDocument(-1, ("Entry " + std::to_string(i) + " of the menu").c_str(),
                                      ("http://menu.example/" + std::to_string(i)).c_str(), top, top->folder.get());
    }
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        // Each round starts from a new bar with five ordinary popups, made before the clock
        // starts.
        HMENU bar = CreateMenu();
        for (const char* title : {"&File", "&Edit", "&Options", "&Navigate", "&Help"})
            AppendMenuA(bar, MF_POPUP | MF_STRING, (UINT_PTR)CreatePopupMenu(), title);
        double start = bench::now();
        BuildHotlistPopups(bar);
        double took = bench::now() - start;
        // Five fixed popups and 20 hotlists make 25 items, and the one at position 23 has to be a
        // hotlist with its 99 entries. A build that falls short gives 0 instead of a flattering
        // time.
        bool complete = GetMenuItemCount(bar) == 25 && GetMenuItemCount(GetSubMenu(bar, 23)) == 99;
        // DestroyMenu frees the popups with the bar. The slots are cleared as well, before the
        // check, so that a failed round leaves neither behind.
        DestroyMenu(bar);
        ClearHotlistSlots();
        if (!complete)
            return 0;
        best = took < best ? took : best;
    }
    // Empties the registry for timeOpenRows, whose expected row count leaves no room for these 20
    // hotlists.
    HotlistRegistry_deleteAll();
    return best * 1000;
}

// Best of five openings of a sublist of 2 000 documents in the Hotlists
// window, until its rows are painted, in ms.
double timeOpenRows(const std::string& dir)
{
    HotlistItem* top = Hotlist_create("Rows", (dir + "\\rows.hot").c_str());
    HotlistItem* sub = HotlistFolder_addSublist(-1, "Two thousand", top, top->folder.get());
    for (int i = 0; i < 2000; ++i)
        HotlistFolder_addDocument(-1, ("Row " + std::to_string(i)).c_str(), "http://rows.example/", sub, sub->folder.get());
    HotlistManagerDialog manager;
    if (!manager.Create(nullptr))
        return 0;
    manager.ShowWindow(SW_SHOWNA);
    // Opens the top hotlist outside the clock, which makes the sublist row 1, the row the rounds
    // toggle.
    manager.HotlistManager_toggleRow(0, FALSE);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        double start = bench::now();
        manager.HotlistManager_toggleRow(1, FALSE);
        // Forces the repaint at once, so that the time covers drawing the rows as well as
        // inserting them.
        manager.m_list.UpdateWindow();
        double took = bench::now() - start;
        // The top hotlist, the sublist and its 2 000 documents: 2 002 rows.
        bool complete = manager.m_list.GetCount() == 2002;
        // Closes the sublist and paints again off the clock, so that the next round has it to
        // open.
        manager.HotlistManager_toggleRow(1, TRUE);
        manager.m_list.UpdateWindow();
        if (!complete)
            return 0;
        best = took < best ? took : best;
    }
    // The window goes before the hotlists its rows stand for are deleted.
    manager.DestroyWindow();
    HotlistRegistry_deleteAll();
    return best * 1000;
}

} // namespace

int main()
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    // Kept in Linux form for the shell and readFile; winPath converts it for Win32 and the hotlist
    // calls.
    std::string dir = bench::unixPath(cwd) + "/hotlist";
    CreateDirectoryA(bench::winPath(dir).c_str(), nullptr);
    Shell_setSettingsFile(bench::winPath(dir + "/qorvdl.ini").c_str());
    const std::string file = dir + "/ten_thousand.hot";
    if (!makeHotlist(bench::winPath(file))) {
        std::printf("error: the hotlist could not be written in %s\n", dir.c_str());
        return 1;
    }
    // Read before the timing, whose saves go over the file; both our result and Python's copy are
    // compared with these bytes.
    std::string written = bench::readFile(file);
    double ours = timeLoadSave(bench::winPath(file));
    bool same = bench::readFile(file) == written;

    const std::string copy = dir + "/python.hot", times = dir + "/python.txt";
    // Removes the times of an earlier run, which would otherwise pass for this one's if the peer
    // wrote none.
    DeleteFileA(bench::winPath(times).c_str());
    std::string why;
    std::string command = "/usr/bin/python3 '" HOTLIST_PEER_SCRIPT "' '" + file + "' '" + copy + "' '" + times + "'";
    bool peerRan = bench::shell(command, dir, 300000, &why);
    char* rest = nullptr;
    std::string result = peerRan ? bench::readFile(times) : std::string();
    // The peer writes its seconds and then its entry count. strtod leaves rest just after the
    // first number, and strtol goes on from there; an empty result gives 0 for both.
    double peer = std::strtod(result.c_str(), &rest);
    long peerEntries = std::strtol(rest, nullptr, 10);

    double menus = timeMenus(bench::winPath(dir));
    double rows = timeOpenRows(bench::winPath(dir));

    std::printf("hotlist_10k_s: %.4f s\n", ours);
    std::printf("python_hotlist_10k_s: %.4f s\n", peer);
    // Above 1 when our load and save take less time than Python's.
    if (ours > 0 && peer > 0)
        std::printf("hotlist_vs_python: %.2f\n", peer / ours);
    std::printf("menus_20x99_ms: %.2f ms\n", menus);
    std::printf("open_2000_rows_ms: %.2f ms\n", rows);
    // The checks come after the figures and do not stop at the first failure, so one run reports
    // all that went wrong and still exits with 1.
    int status = 0;
    if (menus <= 0) {
        std::printf("error: the menus of 20 hotlists were not built\n");
        status = 1;
    }
    if (rows <= 0) {
        std::printf("error: the sublist of 2000 rows did not open\n");
        status = 1;
    }
    if (ours <= 0 || !same) {
        std::printf("error: the hotlist did not load and save to the same file\n");
        status = 1;
    }
    // A peer that ran must also have counted 10 000 documents plus 10 areas and 100 shelves, 10
    // 110 entries, and written a copy identical to our file.
    if (!peerRan || peer <= 0) {
        std::printf("error: the Python peer failed: %s\n", why.c_str());
        status = 1;
    } else if (peerEntries != kDocuments + 110 || bench::readFile(copy) != written) {
        std::printf("error: the Python peer did not write the same hotlist\n");
        status = 1;
    }
    return status;
}
