// SASHCTL.DLL loaded by name, its bar between a tree and a list laid out as
// the mail client's mailbox window lays them out, dragged with xdotool.
#include "sashctl.h"
#include "outliner.h"
#include "support.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Posted by frameProc to its own window, so the number only has to be free among the messages the
// frame gets. It falls between SCM_GETPOS and SCM_KEYMOVE, but those go to the bar.
constexpr UINT kRelayout = 1125;
// The x the bar is created with. The bar takes its first position from there, so SCM_GETPOS
// answers 145 before anything has moved it.
constexpr int kStart = 145;

struct Heard {
    WORD code;
    int pos;  // SCM_GETPOS while the parent handled it
};

// The mailbox window's three panes.
struct Panes {
    HWND frame = nullptr, tree = nullptr, sash = nullptr, list = nullptr;
    std::vector<Heard> heard;
    int barWidth = 0;

    // Asks the bar for its position instead of reading its window rectangle: during a drag the bar
    // changes only the number, and its window follows here. With 145 the tree gets x 0 to 145 and
    // the list starts at 145 + barWidth.
    void layout()
    {
        RECT r;
        GetClientRect(frame, &r);
        int s = (int)SendMessageA(sash, SCM_GETPOS, 0, 0);
        // The mail client's order: list, tree, bar.
        MoveWindow(list, s + barWidth, 0, r.right - s - barWidth, r.bottom, TRUE);
        MoveWindow(tree, 0, 0, s, r.bottom, TRUE);
        MoveWindow(sash, s, 0, barWidth, r.bottom, TRUE);
    }
    std::vector<WORD> codes()
    {
        std::vector<WORD> out;
        for (const Heard& h : heard)
            out.push_back(h.code);
        return out;
    }
};

// How frameProc finds the panes of the running test; null outside SetUp to TearDown, when messages
// go straight to DefWindowProcA.
Panes* g_panes;

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Panes* p = g_panes;
    if (p && message == WM_COMMAND && LOWORD(wParam) == 103 && (HWND)lParam == p->sash) {
        WORD code = HIWORD(wParam);
        // A send back into the bar while it waits in its own notification. The bar stores the
        // position before it notifies, so this reads the new value, and for SCN_MOVED after Esc
        // the restored one.
        p->heard.push_back({code, (int)SendMessageA(p->sash, SCM_GETPOS, 0, 0)});
        // Posted, so the bar's notification returns before any window moves. If several queue up,
        // each layout reads the position current by then.
        if (code == SCN_MOVING || code == SCN_MOVED)
            PostMessageA(window, kRelayout, 0, 0);
        SetFocus(p->list);  // as the mail client gives the focus back to its list
        return 0;
    }
    if (p && message == kRelayout) {
        p->layout();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Sash : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Loading registers the window class, so this must come before SetUp creates a bar. The
        // class is global, which lets SetUp create it with the test program's instance.
        library_ = LoadLibraryA((qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\SASHCTL.DLL").c_str());
        ASSERT_TRUE(library_);
        WNDCLASSA wc{};
        wc.lpfnWndProc = frameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = "SashTestFrame";
        RegisterClassA(&wc);
    }
    static void TearDownTestSuite() { FreeLibrary(library_); }

    void SetUp() override
    {
        g_panes = &p;
        HINSTANCE self = GetModuleHandleA(nullptr);
        p.barWidth = GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXBORDER);
        // A popup without caption or border: the client area is the full 500 by 240, and client x
        // 145 is screen x 245.
        p.frame = CreateWindowExA(WS_EX_TOPMOST, "SashTestFrame", "mailbox", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                  100, 100, 500, 240, nullptr, nullptr, self, nullptr);
        p.tree = OLCREATETREE(self, p.frame, 0, 0, 0, 0, WS_CHILD | WS_VISIBLE | WS_BORDER | OLS_BUTTONS | OLS_LINES,
                              nullptr, 100);
        p.list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, p.frame,
                                 (HMENU)101, self, nullptr);
        p.sash = CreateWindowExA(0, SASHCTL_CLASS, "", WS_CHILD | WS_VISIBLE, kStart, 0, p.barWidth, 240, p.frame,
                                 (HMENU)103, self, nullptr);
        ASSERT_TRUE(p.tree && p.list && p.sash);
        for (const char* s : {"Mail", "Inbox", "Outbox", "Sent"}) {
            OLNODEDEF d{};
            d.text = s;
            d.textLength = (UINT)strlen(s);
            OLINSERTCHILDREN(p.tree, OLGETROOT(p.tree), 1, &d);
        }
        for (const char* s : {"alice  Lunch", "bob  Re: Lunch"})
            SendMessageA(p.list, LB_ADDSTRING, 0, (LPARAM)s);
        // The tree and the list were created with no size and get their first one here.
        p.layout();
        SetForegroundWindow(p.frame);
        SetFocus(p.list);
        qortest::PumpUntil([] { return false; }, 100);
    }

    void TearDown() override
    {
        qortest::Xdotool("mouseup 1");
        // Destroys the child windows too, and frameProc may still be called meanwhile, so g_panes
        // is cleared only afterwards.
        DestroyWindow(p.frame);
        g_panes = nullptr;
    }

    int pos() { return (int)SendMessageA(p.sash, SCM_GETPOS, 0, 0); }
    // A screen point on the bar.
    POINT onBar()
    {
        POINT pt{pos() + p.barWidth / 2, 120};
        ClientToScreen(p.frame, &pt);
        return pt;
    }
    static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    // Looks only at the last code heard. A test that drags twice must clear heard first, or the
    // old SCN_DRAGEND would satisfy this at once.
    bool ended()
    {
        return qortest::PumpUntil([&] { return !p.heard.empty() && p.heard.back().code == SCN_DRAGEND; });
    }
    int listLeft()
    {
        RECT r;
        GetWindowRect(p.list, &r);
        MapWindowPoints(nullptr, p.frame, (POINT*)&r, 2);
        return r.left;
    }

    static inline HMODULE library_;
    Panes p;
};

TEST_F(Sash, LoadingRegistersTheClassAndTheLibraryCarriesVersionOnePointOne)
{
    BYTE required[LIBVERSION_SIZE];
    LibMakeVersion(required, 1, 1);
    EXPECT_EQ(LibCheckInterval(library_, required), LIBCHECK_INSIDE);
    EXPECT_TRUE(GetProcAddress(library_, "SASHWNDPROC"));
    EXPECT_EQ(pos(), kStart);
    // The parent moving the bar moves its position.
    MoveWindow(p.sash, 150, 0, p.barWidth, 240, TRUE);
    EXPECT_EQ(pos(), 150);
}

TEST_F(Sash, AMouseDragStartsMovesEndsAndGivesTheNewPosition)
{
    POINT from = onBar();
    // The bar keeps the offset at which it was grabbed, so 60 pixels of mouse travel move it from
    // 145 to exactly 205. The 5 pixels downward must have no effect.
    ASSERT_EQ(qortest::Xdotool("mousemove " + at(from.x, from.y) + " mousedown 1 sleep 0.05 mousemove " +
                               at(from.x + 20, from.y) + " sleep 0.05 mousemove " + at(from.x + 60, from.y + 5) +
                               " sleep 0.05 mouseup 1"),
              0);
    ASSERT_TRUE(ended());
    std::vector<WORD> codes = p.codes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes.front(), SCN_DRAGSTART);
    EXPECT_EQ(codes[codes.size() - 2], SCN_MOVED);
    EXPECT_EQ(codes.back(), SCN_DRAGEND);
    // Moves may come merged; each one reports where the bar is then.
    for (size_t i = 1; i + 2 < codes.size(); ++i) {
        EXPECT_EQ(codes[i], SCN_MOVING) << i;
        // Strictly greater, because the bar sends SCN_MOVING only when its position changes and
        // the mouse goes only to the right.
        EXPECT_GT(p.heard[i].pos, p.heard[i - 1].pos) << i;
    }
    EXPECT_EQ(p.heard[0].pos, kStart);
    EXPECT_EQ(pos(), kStart + 60);
    EXPECT_EQ(p.heard.back().pos, kStart + 60);
    // The layout is posted and can still be queued when SCN_DRAGEND arrives.
    qortest::PumpUntil([&] { return listLeft() == kStart + 60 + p.barWidth; });
    EXPECT_EQ(listLeft(), kStart + 60 + p.barWidth);  // the parent's relayout followed
    UpdateWindow(p.frame);
    EXPECT_FALSE(qortest::Screenshot("sashctl-dragged").empty());
}

TEST_F(Sash, ADragPastEitherEdgeStopsAtIt)
{
    RECT client;
    GetClientRect(p.frame, &client);
    // The second drag starts where the first ended, at 0. Going 900 to the right passes the 500
    // wide client area, so the bar stops at 500 - barWidth.
    struct {
        int dx;
        int expected;
    } cases[] = {{-400, 0}, {900, (int)client.right - p.barWidth}};
    for (auto& c : cases) {
        p.heard.clear();
        POINT from = onBar();
        ASSERT_EQ(qortest::Xdotool("mousemove " + at(from.x, from.y) + " mousedown 1 sleep 0.05 mousemove " +
                                   at(std::max(0, (int)from.x + c.dx), from.y) + " sleep 0.05 mouseup 1"),
                  0);
        ASSERT_TRUE(ended()) << c.dx;
        EXPECT_EQ(pos(), c.expected) << c.dx;
        // Lets the posted layout run before the next round: SCM_GETPOS already gives the new
        // position while the bar's window may still stand at the old one, and the press would miss
        // it.
        qortest::PumpUntil([] { return false; }, 50);
    }
}

TEST_F(Sash, KeysMoveTheBarEnterKeepsEscapeGoesBack)
{
    // Returns only after the keyboard hook is set and SCN_DRAGSTART was handled, so the keys sent
    // next find the move under way.
    SendMessageA(p.sash, SCM_KEYMOVE, 0, 0);
    ASSERT_EQ(qortest::Xdotool("key Right Right Return"), 0);
    ASSERT_TRUE(ended());
    EXPECT_EQ(p.codes(), (std::vector<WORD>{SCN_DRAGSTART, SCN_MOVING, SCN_MOVING, SCN_MOVED, SCN_DRAGEND}));
    EXPECT_EQ(pos(), kStart + 2 * SASH_KEYSTEP);
    EXPECT_EQ(GetFocus(), p.list);
    // The keys went to the bar, not to the list that had the focus.
    EXPECT_EQ(SendMessageA(p.list, LB_GETCURSEL, 0, 0), LB_ERR);

    p.heard.clear();
    SendMessageA(p.sash, SCM_KEYMOVE, 0, 0);
    ASSERT_EQ(qortest::Xdotool("key Left Left Left Escape"), 0);
    ASSERT_TRUE(ended());
    EXPECT_EQ(p.codes(), (std::vector<WORD>{SCN_DRAGSTART, SCN_MOVING, SCN_MOVING, SCN_MOVING, SCN_MOVED, SCN_DRAGEND}));
    // Entry 0 is SCN_DRAGSTART, so entry 3 is the third step: 161, 153, 145, 137. Esc then returns
    // to 161, where this move began.
    EXPECT_EQ(p.heard[3].pos, kStart + 2 * SASH_KEYSTEP - 3 * SASH_KEYSTEP);
    EXPECT_EQ(pos(), kStart + 2 * SASH_KEYSTEP);
    EXPECT_EQ(p.heard.back().pos, kStart + 2 * SASH_KEYSTEP);

    // The keys stop at the edge; afterwards they reach the list again.
    p.heard.clear();
    SendMessageA(p.sash, SCM_KEYMOVE, 0, 0);
    std::string lefts;
    // More than enough: from 161, twenty steps of 8 reach 1, the next is clipped to 0, and the
    // last four change nothing and send no SCN_MOVING.
    for (int i = 0; i < 25; ++i)
        lefts += " Left";
    ASSERT_EQ(qortest::Xdotool("key" + lefts + " Return"), 0);
    ASSERT_TRUE(ended());
    EXPECT_EQ(pos(), 0);
    ASSERT_EQ(qortest::Xdotool("key Down"), 0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return SendMessageA(p.list, LB_GETCURSEL, 0, 0) != LB_ERR; }));
}

} // namespace
