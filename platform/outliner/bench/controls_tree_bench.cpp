// A tree of 10 000 nodes under 100 parents, filled in 100 batches, opened,
// then scrolled from top to bottom a page at a time with every page painted;
// beside it the common-controls tree view doing the same in the same run.
#include "outliner.h"
#include "qorbench.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// With the parents themselves each tree holds 100 * 101 = 10100 nodes.
constexpr int kParents = 100, kChildren = 100;
constexpr int kWidth = 300, kHeight = 400;

HWND g_host;
HDC g_paper;  // each page is also printed into a memory bitmap: painting that really draws
HBITMAP g_image;

struct Times {
    // Seconds, summed over one run; main multiplies by 1000 to print milliseconds.
    double fill = 0, paint = 0, scroll = 0;
    int pages = 0;
    double total() const { return fill + paint + scroll; }
};

// One tree control as the run drives it.
struct Driver {
    virtual ~Driver() = default;
    virtual bool fill(const std::vector<std::string>& text) = 0;  // parents, their children, all open
    // A position that changes whenever the tree scrolls. The run compares it only with its
    // previous value, so the two drivers need not count alike.
    virtual int firstVisible() = 0;
    virtual bool allShown() = 0;
    HWND tree = nullptr;
};

struct OutlinerDriver : Driver {
    OutlinerDriver()
    {
        tree = OLCREATETREE(GetModuleHandleA(nullptr), g_host, 0, 0, kWidth, kHeight,
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | OLS_BUTTONS | OLS_LINES, nullptr, 1);
        OLSETIMAGESIZE(tree, 0, 16, 16, TRUE);
    }
    ~OutlinerDriver() override { DestroyWindow(tree); }
    // The definition points into the string, which must live until the insert returns. The length
    // carries no OLTEXT_BYREF, so the control then has its own copy.
    static OLNODEDEF node(const std::string& s)
    {
        OLNODEDEF d{};
        d.text = s.c_str();
        d.textLength = (UINT)s.size();
        d.normalImage = g_image;
        return d;
    }
    bool fill(const std::vector<std::string>& text) override
    {
        names.clear();
        for (int p = 0; p < kParents; ++p)
            names.push_back("folder " + std::to_string(p));
        // The definitions are built only once the names are complete: a growing vector moves its
        // strings, and short ones take their characters along.
        std::vector<OLNODEDEF> parents;
        for (auto& s : names)
            parents.push_back(node(s));
        if (OLINSERTCHILDREN(tree, nullptr, kParents, parents.data()) != 0)
            return false;
        // Opening a parent is inserting its children: one batch each.
        std::vector<OLNODEDEF> batch(kChildren);
        for (int p = 0; p < kParents; ++p) {
            for (int c = 0; c < kChildren; ++c)
                batch[c] = node(text[p * kChildren + c]);
            // The insert of the parents wrote their handles into the same definitions, and these
            // now name the parent of each batch.
            if (OLINSERTCHILDREN(tree, parents[p].node, kChildren, batch.data()) != 0)
                return false;
        }
        return OLGETNODECOUNT(tree) == kParents * (kChildren + 1);
    }
    int firstVisible() override { return OLGETTOPINDEX(tree); }
    bool allShown() override
    {
        RECT client;
        GetClientRect(tree, &client);
        // The end is reached when the top row plus the full rows cover the count: with 400 pixels
        // and rows of 18 that is 22 rows, so top 10078 of 10100 is enough.
        return OLGETTOPINDEX(tree) + client.bottom / OLGETROWHEIGHT(tree) >= OLGETNODECOUNT(tree);
    }
    std::vector<std::string> names;
};

struct TreeViewDriver : Driver {
    TreeViewDriver()
    {
        tree = CreateWindowExA(0, WC_TREEVIEWA, "",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0,
                               0, kWidth, kHeight, g_host, (HMENU)2, GetModuleHandleA(nullptr), nullptr);
        // The tree view does not free a list given to it this way, so the destructor does, after
        // the window that uses it is gone.
        images = ImageList_Create(16, 16, ILC_COLOR24, 1, 1);
        ImageList_Add(images, g_image, nullptr);
        TreeView_SetImageList(tree, images, TVSIL_NORMAL);
    }
    ~TreeViewDriver() override
    {
        DestroyWindow(tree);
        ImageList_Destroy(images);
    }
    HTREEITEM insert(HTREEITEM parent, const char* s)
    {
        TVINSERTSTRUCTA in{};
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        // The image indices stay 0 from the initialisation, so both states show the one picture in
        // the list.
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        in.item.pszText = (LPSTR)s;
        return (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&in);
    }
    bool fill(const std::vector<std::string>& text) override
    {
        std::vector<HTREEITEM> parents;
        // The temporary string lives until the message has returned, and the tree view keeps its
        // own copy of the text.
        for (int p = 0; p < kParents; ++p)
            if (!parents.emplace_back(insert(TVI_ROOT, ("folder " + std::to_string(p)).c_str())))
                return false;
        for (int p = 0; p < kParents; ++p) {
            for (int c = 0; c < kChildren; ++c)
                if (!insert(parents[p], text[p * kChildren + c].c_str()))
                    return false;
            // Expanding comes after the children are in, since an item without children does not
            // open.
            TreeView_Expand(tree, parents[p], TVE_EXPAND);
        }
        TreeView_SelectSetFirstVisible(tree, parents[0]);  // expanding scrolled it down
        return TreeView_GetCount(tree) == (UINT)(kParents * (kChildren + 1));
    }
    int firstVisible() override { return GetScrollPos(tree, SB_VERT); }
    bool allShown() override
    {
        SCROLLINFO si{sizeof si, SIF_ALL};
        GetScrollInfo(tree, SB_VERT, &si);
        // nMax is the last row and counts as part of the range: with nMax 10099 and a page of 25,
        // position 10075 is the first that passes.
        return si.nPos + (int)si.nPage > si.nMax;
    }
    HIMAGELIST images;
};

template <class D>
bool run(const std::vector<std::string>& text, Times& best)
{
    // Each run has a fresh control, created before the clock starts and destroyed after the last
    // reading.
    D d;
    if (!d.tree)
        return false;
    Times t;
    double start = bench::now();
    if (!d.fill(text))
        return false;
    t.fill = bench::now() - start;
    // Starting from -1 makes the first page count in any case. The loop ends when a page down no
    // longer moved the tree, so the last page is painted too.
    for (int last = -1; d.firstVisible() != last; ++t.pages) {
        last = d.firstVisible();
        double a = bench::now();
        // This paints what the last scroll left invalid on the screen; the print after it draws
        // the complete page. Both count as painting.
        UpdateWindow(d.tree);
        SendMessageA(d.tree, WM_PRINTCLIENT, (WPARAM)g_paper, PRF_CLIENT | PRF_ERASEBKGND);
        double b = bench::now();
        SendMessageA(d.tree, WM_VSCROLL, SB_PAGEDOWN, 0);
        t.paint += b - a;
        t.scroll += bench::now() - b;
    }
    // A control that skipped rows or stopped early would look fast, so its times are thrown away.
    if (!d.allShown())
        return false;
    // The fastest run is kept; zero pages means there is none yet.
    if (best.pages == 0 || t.total() < best.total())
        best = t;
    return true;
}

std::vector<std::string> labels()
{
    std::vector<std::string> out;
    // Child c of parent p takes label p * 100 + c, so both trees show the same texts.
    for (int i = 0; i < kParents * kChildren; ++i)
        out.push_back("message " + std::to_string(i) + " from someone@example.com");
    return out;
}

} // namespace

int main()
{
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TreeBenchHost";
    RegisterClassA(&wc);
    g_host = CreateWindowExA(0, "TreeBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                             nullptr, wc.hInstance, nullptr);
    HDC screen = GetDC(nullptr);
    g_paper = CreateCompatibleDC(screen);
    // The bitmaps are made from the screen DC, since one made from a fresh memory DC would be
    // monochrome.
    SelectObject(g_paper, CreateCompatibleBitmap(screen, kWidth, kHeight));
    g_image = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    if (!g_host || !g_image) {
        std::printf("error: no window for the trees\n");
        return 1;
    }
    std::vector<std::string> text = labels();
    Times ours, theirs;
    // The controls take turns within each round, so a slow spell of the machine tends to hit both.
    for (int i = 0; i < 3; ++i) {
        if (!run<OutlinerDriver>(text, ours)) {
            std::printf("error: the outliner did not show every node\n");
            return 1;
        }
        if (!run<TreeViewDriver>(text, theirs)) {
            std::printf("error: the tree view did not show every node\n");
            return 1;
        }
    }
    std::printf("outliner_10k_ms: %.1f ms\n", ours.total() * 1000);
    std::printf("treeview_10k_ms: %.1f ms\n", theirs.total() * 1000);
    std::printf("outliner_fill_ms: %.1f ms\n", ours.fill * 1000);
    std::printf("treeview_fill_ms: %.1f ms\n", theirs.fill * 1000);
    std::printf("outliner_paint_ms: %.1f ms\n", ours.paint * 1000);
    std::printf("treeview_paint_ms: %.1f ms\n", theirs.paint * 1000);
    std::printf("outliner_scroll_ms: %.1f ms\n", ours.scroll * 1000);
    std::printf("treeview_scroll_ms: %.1f ms\n", theirs.scroll * 1000);
    std::printf("outliner_pages: %d\n", ours.pages);
    std::printf("treeview_pages: %d\n", theirs.pages);
    // Below 1 the outliner was faster: 50 ms against 100 ms prints 0.50.
    std::printf("outliner_vs_treeview: %.2f\n", ours.total() / theirs.total());
    DestroyWindow(g_host);
    return 0;
}
