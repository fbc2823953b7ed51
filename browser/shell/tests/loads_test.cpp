// The browser program's road from an address to a page shown, started in
// this process from its one wiring: the window history and its moves, the
// cache with fragments, loads that make no page, redirects, and a page that
// trickles in while the user cancels it or closes the window.
#include "browsertest.h"
#include "doccache.h"
#include "history.h"
#include "loadstate.h"
#include "logo.h"
#include "qorvdlres.h"
#include "services.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Runs the browser inside the test process against loopback servers. Most tests serve pages, call
// Start, load addresses, and then compare the address shown, the window history, the cache, the
// request counts and the recorded boxes. Start comes before any use of frame or view, while pages
// may be served before it. A load blocks its caller, so a test that must act in the middle of one
// stores the action in g_during and sets a timer on DuringLoad before it calls Load.
class Loads : public BrowserTest {
protected:
    std::string Page(const std::string& name, const std::string& title, const std::string& body = "")
    {
        return ServePage(name, "<TITLE>" + title + "</TITLE><H1>" + title + "</H1><P>" + body);
    }
    std::string Path(const std::string& address)
    {
        size_t slash = address.find('/', address.find("//") + 2);
        return address.substr(slash);
    }
    // Sent rather than posted, so the handler has run to its end when this returns and a test can
    // check the outcome on its next line.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id); }
    std::string Caption() const
    {
        char text[256] = "";
        ::GetWindowTextA(frame->m_hWnd, text, sizeof text);
        return text;
    }
    // Text longer than 511 characters comes back cut.
    std::string ComboText(CComboBox* combo) const
    {
        char text[512] = "";
        ::GetWindowTextA(combo->m_hWnd, text, sizeof text);
        return text;
    }
    // Handed to Start by the tests that expect a page to be shown again without a request, or look
    // a page up in the cache.
    const std::string cached = Ini("Document Caching", "Number", "10");
};

// Something to do while a load blocks: run from a timer that the socket
// layer's wait dispatches.
std::function<bool()> g_during;
// The timers have no window, so the id that arrives here is the one SetTimer returned, and
// KillTimer needs it together with a null window. An action returns false to be called again on
// the next tick and true when it is done.
void CALLBACK DuringLoad(HWND, UINT, UINT_PTR id, DWORD)
{
    if (g_during && g_during()) {
        KillTimer(nullptr, id);
        // Cleared only after the call has returned, since assigning to the function while it runs
        // would destroy the lambda being executed. A tick that still arrives then finds nothing to
        // do.
        g_during = nullptr;
    }
}

TEST_F(Loads, BackAndForwardWalkAHistoryThatIsNeverCut)
{
    ASSERT_TRUE(Start("", cached + "[Main]\r\nRemember Last=10\r\n"));
    std::string a = Page("a.html", "Page A"), b = Page("b.html", "Page B"), c = Page("c.html", "Page C"),
                d = Page("d.html", "Page D");
    for (const std::string& page : {a, b, c})
        ASSERT_TRUE(Load(page));
    EXPECT_EQ(ComboText(frame->TitleCombo()), "Page C");
    EXPECT_EQ(Caption(), "QOR Vindel");

    Command(ID_NAV_BACK);
    EXPECT_EQ(Shown(), b);
    // The star marks the current entry. Going back moves only the mark, and C stays in the list.
    EXPECT_EQ(History(), (std::vector<std::string>{a, "*" + b, c}));
    // B came from the cache.
    EXPECT_EQ(Requests("http_files", Path(b)), 1);
    Command(ID_NAV_FORWARD);
    EXPECT_EQ(Shown(), c);
    Command(ID_NAV_BACK);

    // B is current here, with C ahead of it. Loading D does not drop C: A, *B, C becomes A, B, C,
    // *D, so the next Back leads to C and not to B, where the user was before.
    ASSERT_TRUE(Load(d));
    EXPECT_EQ(History(), (std::vector<std::string>{a, b, c, "*" + d}));
    Command(ID_NAV_BACK);
    EXPECT_EQ(Shown(), c);
    EXPECT_EQ(History(), (std::vector<std::string>{a, b, "*" + c, d}));

    // The History window lists all four, the current one selected.
    Command(ID_NAV_HISTORY);
    ASSERT_NE(frame->m_historyDlg, nullptr);
    HWND list = ::GetDlgItem(frame->m_historyDlg->m_hWnd, IDC_HISTORY_LIST);
    frame->m_historyDlg->UpdateWindow();
    // The result of the wait is not used; the assertion after it repeats the condition and reports
    // the real count if two seconds were not enough.
    qortest::PumpUntil([&] { return ::SendMessageA(list, LB_GETCOUNT, 0, 0) == 4; }, 2000);
    ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 4);
    // The selection counts from 0, so 2 is C in A, B, C, D.
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 2);

    // Loading the entry the user went back to again records nothing; a
    // page that fails takes its own entry back out.
    ASSERT_TRUE(view->LoadDocument(c.c_str(), FALSE, TRUE, 0, nullptr));
    EXPECT_EQ(History(), (std::vector<std::string>{a, b, "*" + c, d}));
    EXPECT_FALSE(Load(Base("http_files") + "/" + prefix + "missing.html"));
    EXPECT_EQ(History(), (std::vector<std::string>{a, b, "*" + c, d}));

    // A pick from the URL bar's list loads its address.
    CComboBox* urls = frame->UrlCombo();
    // A start of -1 searches the whole list, and a missing address gives a negative index, which
    // the next line catches.
    int at = urls->FindStringExact(-1, a.c_str());
    ASSERT_GE(at, 0);
    urls->SetCurSel(at);
    // Selecting an entry from code sends no notification, so the one a user's pick would cause is
    // sent by hand.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_URL_COMBO, CBN_SELENDOK), (LPARAM)urls->m_hWnd);
    EXPECT_EQ(Shown(), a);
}

TEST_F(Loads, FragmentsScrollThePageWithoutARequest)
{
    std::string body;
    // The same 200 paragraphs stand before and after the anchor: those above put it far down the
    // page, and those below leave enough room to scroll it up to the top of the view.
    for (int i = 0; i < 200; ++i)
        body += "<P>Line " + std::to_string(i) + "\n";
    std::string page = ServePage("long.html", "<TITLE>Long</TITLE>" + body + "<H2><A NAME=\"sec\">Section</A></H2>" + body);
    ASSERT_TRUE(Start("", cached));
    // A fixed small window keeps the page much taller than the view, whatever size the frame
    // starts with.
    frame->MoveWindow(0, 0, 600, 400);
    ASSERT_TRUE(Load(page));
    EXPECT_EQ(view->GetScrollPosition().y, 0);

    ASSERT_TRUE(Load("#sec"));
    int down = view->GetScrollPosition().y;
    // Two hundred paragraphs of more than 5 pixels each already put the anchor below 1000.
    EXPECT_GT(down, 1000);
    EXPECT_TRUE(boxes->boxes.empty());

    // A name the page lacks: the box, the page stays where it was.
    EXPECT_FALSE(Load("#nowhere"));
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].caption, "Load Document");
    EXPECT_EQ(boxes->boxes[0].text, "Failed to find internal anchor \"nowhere\"!");
    EXPECT_EQ(view->GetScrollPosition().y, down);

    // The cached page with a fragment is the cached page.
    ASSERT_TRUE(Load(page + "#sec"));
    EXPECT_EQ(Shown(), page);
    // Still the single request of the first load, although the address was now given in full.
    EXPECT_EQ(Requests("http_files", Path(page)), 1);
    EXPECT_GT(view->GetScrollPosition().y, 1000);

    // A failed load with a fragment leaves nothing behind.
    std::string missing = Base("http_files") + "/" + prefix + "gone.html";
    std::vector<std::string> before = History();
    EXPECT_FALSE(Load(missing + "#sec"));
    EXPECT_EQ(History(), before);
    // Looked up without the fragment, as the cache treats a page and the same page with a fragment
    // as one document.
    EXPECT_EQ(DocCache_findByUrl(missing.c_str(), 0), nullptr);
    EXPECT_EQ(DocCache_pending(), nullptr);
    EXPECT_EQ(Shown(), page);
    EXPECT_FALSE(loadBusy);
}

TEST_F(Loads, ALoadThatMakesNoPageKeepsThePageOnDisplay)
{
    // The viewer setting gives telnet addresses a program to run, so the load below ends in a
    // command line and not in a page.
    ASSERT_TRUE(Start("", cached + Ini("Viewers", "telnet", "telnet.exe")));
    std::string a = Page("a.html", "A"), b = Page("b.html", "B");
    ASSERT_TRUE(Load(a));
    ASSERT_TRUE(Load(b));
    ASSERT_TRUE(Load(a));   // from the cache
    std::vector<std::string> before = History();
    // False means that no page was made, not that nothing happened: the command was still issued.
    EXPECT_FALSE(Load("telnet://127.0.0.1:23"));
    ASSERT_EQ(boxes->commands.size(), 1u);
    EXPECT_NE(boxes->commands[0].find("telnet.exe 127.0.0.1:23"), std::string::npos);
    EXPECT_EQ(Shown(), a);
    EXPECT_EQ(History(), before);
    EXPECT_FALSE(loadBusy);
    // A load disables the URL bar while it runs, so the paths that end without a page must enable
    // it again too.
    EXPECT_TRUE(::IsWindowEnabled(frame->m_urlBar.m_hWnd));
    // The pages in the cache are still whole.
    EXPECT_NE(DocCache_findByUrl(b.c_str(), 0), nullptr);
}

TEST_F(Loads, ARedirectKeepsOnlyItsTarget)
{
    ASSERT_TRUE(Start("", cached));
    std::string from = Base("http_cases") + "/redirect/abs";
    std::string target = Base("http_cases") + "/landing/target.html";
    // The load counts as a success although the address asked for never becomes a page itself. The
    // checks below find only the target on display, in the cache, in the history and in the URL
    // bar.
    ASSERT_TRUE(Load(from));
    EXPECT_EQ(Shown(), target);
    EXPECT_EQ(DocCache_findByUrl(from.c_str(), 0), nullptr);
    EXPECT_NE(DocCache_findByUrl(target.c_str(), 0), nullptr);
    EXPECT_EQ(History(), (std::vector<std::string>{"*" + target}));
    EXPECT_EQ(ComboText(frame->UrlCombo()), target);
    // A refused authorization's own reply is no page either (the log-in
    // prompt is cancelled).
    std::string refused = Base("http_cases") + "/auth/page.html";
    // Posted, so this callback returns before the dialog acts on the cancel.
    qortest::DialogAnswerer cancel([](HWND dialog) { ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_FALSE(Load(refused));
    // Cancelling the first prompt ends the matter; no second dialog follows.
    EXPECT_EQ(cancel.seen, 1);
    EXPECT_EQ(DocCache_findByUrl(refused.c_str(), 0), nullptr);
    EXPECT_EQ(Shown(), target);
}

TEST_F(Loads, TitlesAndAddressesEnterTheBarsAndTheFileOnOneLine)
{
    ASSERT_TRUE(Start());
    // What a page names itself goes into [FIFO] on one line.
    ASSERT_TRUE(UrlHistory_noteVisit("One\r\n[Main]\r\nHome Page=http://evil/", "http://a.example/\r\nx=1"));
    // Each carriage return and each line feed turns into one space, so every "\r\n" leaves two.
    EXPECT_EQ(ComboText(frame->TitleCombo()), "One  [Main]  Home Page=http://evil/");
    EXPECT_EQ(ComboText(frame->UrlCombo()), "http://a.example/  x=1");
    // A typed address of 100 KB is refused by the load, not by an overrun.
    std::string page = Page("t.html", "T");
    ASSERT_TRUE(Load(page));
    std::string typed = "http://127.0.0.1:1/" + std::string(100 * 1024, 'x');
    frame->UrlCombo()->SetWindowText(typed.c_str());
    Command(IDOK);
    EXPECT_EQ(Shown(), page);
    EXPECT_FALSE(loadBusy);
    // The settings file is read after the program has ended, so whatever it writes on its way out
    // is checked as well.
    Stop();
    char value[64] = "";
    // Had the title's line breaks reached the file, its second line would open a [Main] section
    // and its third would set the home page there. In the same way the address would leave a key x
    // with the value 1 in [FIFO], which the last check looks for.
    GetPrivateProfileStringA("Main", "Home Page", "", value, sizeof value, settings.c_str());
    EXPECT_STREQ(value, "");
    GetPrivateProfileStringA("FIFO", "x", "", value, sizeof value, settings.c_str());
    EXPECT_STREQ(value, "");
}

TEST_F(Loads, EnterInTheUrlBarLoadsTheTrimmedAddress)
{
    ASSERT_TRUE(Start());
    std::string page = Page("typed.html", "Typed");
    // Two spaces on each side, which must not become part of the address requested.
    frame->UrlCombo()->SetWindowText(("  " + page + "  ").c_str());
    Command(IDOK);
    EXPECT_EQ(Shown(), page);
    EXPECT_EQ(ComboText(frame->TitleCombo()), "Typed");
}

TEST_F(Loads, AClickOnTheLogoEndsATrickleQuickly)
{
    ASSERT_TRUE(Start());
    std::string slow = Base("http_trickle") + "/slow.html";
    const uint16_t first = frame->m_logo.m_current;
    // Stays 0 until the action has clicked. The check after the load thus tells a load ended by
    // the click from one that ended by itself.
    double clicked = 0;
    // The lambda refers to locals of this test, so it must be gone from g_during before the test
    // returns.
    g_during = [&] {
        // Once the picture has moved, the user clicks the logo.
        if (frame->m_logo.m_current == first || !loadBusy)
            return false;
        EXPECT_FALSE(::IsWindowEnabled(frame->m_urlBar.m_hWnd));
        clicked = Shell_milliseconds();
        frame->m_logo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        frame->m_logo.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        return true;
    };
    // Set before Load, which does not return until the load is over. Every 20 ms a tick tries the
    // action again, until the logo has moved during the load.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, DuringLoad);
    EXPECT_FALSE(Load(slow));
    double ended = Shell_milliseconds();
    // DuringLoad has already done both of these when the action finished. They are repeated for a
    // load that ended before that, so no later test inherits the timer or the action.
    KillTimer(nullptr, timer);
    g_during = nullptr;
    ASSERT_GT(clicked, 0);
    EXPECT_LT(ended - clicked, 200.0);
    // The logo goes back to its first picture, which has index 0.
    EXPECT_EQ(frame->m_logo.m_current, 0);
    EXPECT_TRUE(::IsWindowEnabled(frame->m_urlBar.m_hWnd));
    // Nothing was loaded before, so a cancelled first load leaves an empty view and no history
    // entry.
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(History().empty());
}

// Each picture of the logo, drawn at its own size, at the size the window
// shows it and at the pressed size, has the pixels Windows gives the
// picture's bitmap resource stretched the same way.
TEST_F(Loads, TheLogoDrawsEachPictureAsItsBitmapLooks)
{
    ASSERT_TRUE(Start());
    CRect client;
    frame->m_logo.GetClientRect(&client);
    // The pressed picture is 6 pixels smaller than the window, and its side must stay above zero.
    ASSERT_GT(client.Height(), 6);
    auto canvas = [](int side, void** bits) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = side;
        // A negative height puts the top row first in memory. With 4 bytes to a pixel the rows
        // have no padding, so the comparison can walk side * side pixels as one array.
        info.bmiHeader.biHeight = -side;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    };
    HDC screen = ::GetDC(nullptr);
    HDC target = ::CreateCompatibleDC(screen), source = ::CreateCompatibleDC(screen);
    for (int side : {47, client.Height() - 6, client.Height()}) {
        for (int n = 0; n < LOGO_FRAMES; ++n) {
            SCOPED_TRACE("picture " + std::to_string(n + 1) + " at " + std::to_string(side));
            void *expected = nullptr, *drawn = nullptr;
            HBITMAP want = canvas(side, &expected), got = canvas(side, &drawn);
            ASSERT_TRUE(want && got);
            // The resources are numbered from 1 and m_frames from 0, so ANIM_ICON1 is compared
            // with m_frames[0].
            HBITMAP picture = ::LoadBitmapA(AfxGetResourceHandle(), ("ANIM_ICON" + std::to_string(n + 1)).c_str());
            ASSERT_TRUE(picture);
            // The old objects are kept and selected back at the end of each round, because a
            // bitmap cannot be deleted while it is selected into a device context.
            HGDIOBJ oldTarget = ::SelectObject(target, want);
            HGDIOBJ oldSource = ::SelectObject(source, picture);
            ::SetStretchBltMode(target, COLORONCOLOR);
            ::StretchBlt(target, 0, 0, side, side, source, 0, 0, 47, 47, SRCCOPY);
            ::SelectObject(target, got);
            EXPECT_TRUE(Logo_drawPicture(target, frame->m_logo.m_frames[n], 0, 0, side, side));
            ::GdiFlush();
            // The flush just before completes any drawing GDI has batched; without it the memory
            // might not hold the finished picture yet.
            const auto* a = (const uint32_t*)expected;
            const auto* b = (const uint32_t*)drawn;
            size_t differ = 0, colours = 0;
            for (int i = 0; i < side * side; ++i) {
                // The top byte of a 32-bit pixel carries no colour and may differ between the two
                // ways of drawing, so only the lower 24 bits count.
                differ += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
                // Counts the pixels unlike the first one. Two blank canvases would match
                // perfectly, and this is what tells them from a drawn picture.
                colours += (a[i] & 0xFFFFFF) != (a[0] & 0xFFFFFF);
            }
            EXPECT_EQ(differ, 0u);
            EXPECT_GT(colours, 0u) << "a picture of one colour";
            ::SelectObject(source, oldSource);
            ::SelectObject(target, oldTarget);
            ::DeleteObject(picture);
            ::DeleteObject(want);
            ::DeleteObject(got);
        }
    }
    ::DeleteDC(target);
    ::DeleteDC(source);
    ::ReleaseDC(nullptr, screen);
}

// A searchable page brings the search bar, laid out above the status bar
// across the frame; its words go to the page's address; a plain page takes
// the bar away again.
TEST_F(Loads, ASearchablePageShowsTheSearchBarAndSendsItsWords)
{
    std::string index = ServePage("index.html", "<TITLE>Index</TITLE><ISINDEX><P>Search me");
    std::string plain = Page("plain.html", "Plain");
    ASSERT_TRUE(Start());
    // The bar may not have a window at all before the first searchable page, so its handle is
    // tested first.
    EXPECT_FALSE(frame->m_searchBar.m_hWnd && frame->m_searchBar.IsWindowVisible());
    ASSERT_TRUE(Load(index));
    HWND bar = frame->m_searchBar.m_hWnd;
    ASSERT_TRUE(bar);
    EXPECT_TRUE(::IsWindowVisible(bar));
    RECT barRect, status, pane, edit, button, client;
    ::GetWindowRect(bar, &barRect);
    frame->m_statusBar.GetWindowRect(&status);
    view->GetWindowRect(&pane);
    ::GetWindowRect(::GetDlgItem(bar, IDC_SEARCH_EDIT), &edit);
    ::GetWindowRect(::GetDlgItem(bar, IDC_SEARCH_BUTTON), &button);
    frame->GetClientRect(&client);
    // Equal edges are allowed, since the bottom of a rectangle lies just outside it and touching
    // windows share the value.
    EXPECT_LE(pane.bottom, barRect.top);
    EXPECT_LE(barRect.bottom, status.top);
    // A client rectangle starts at 0, so its right edge is the frame's inner width.
    EXPECT_EQ(barRect.right - barRect.left, client.right);
    EXPECT_GT(edit.right - edit.left, 0);
    EXPECT_LE(edit.right, button.left);
    EXPECT_LE(button.right, barRect.right);
    EXPECT_GE(edit.top, barRect.top);
    EXPECT_LE(edit.bottom, barRect.bottom);

    ::SetDlgItemTextA(bar, IDC_SEARCH_EDIT, "two words");
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEARCH_BUTTON, BN_CLICKED), (LPARAM)::GetDlgItem(bar, IDC_SEARCH_BUTTON));
    // The space between the words is sent as a plus sign.
    EXPECT_EQ(Requests("http_files", Path(index) + "?two+words"), 1);

    ASSERT_TRUE(Load(plain));
    EXPECT_FALSE(::IsWindowVisible(bar));
}

TEST_F(Loads, ClosingDuringATransferIsRefusedUntilCancelled)
{
    ASSERT_TRUE(Start());
    std::string slow = Base("http_trickle") + "/close.html";
    int step = 0;
    double start = Shell_milliseconds();
    // Waits 300 ms so that the transfer is under way, then acts on two separate ticks. The first
    // finds step at 0, asks the window to close and returns false to be called again; the second
    // cancels the transfer and ends the timer.
    g_during = [&] {
        if (Shell_milliseconds() - start < 300)
            return false;
        if (step++ == 0) {
            frame->SendMessage(WM_CLOSE);
            EXPECT_NE(CMainFrame::Main(), nullptr);
            return false;
        }
        frame->SendMessage(WM_COMMAND, ID_CANCEL_TASK);
        return true;
    };
    UINT_PTR timer = SetTimer(nullptr, 0, 20, DuringLoad);
    EXPECT_FALSE(Load(slow));
    KillTimer(nullptr, timer);
    g_during = nullptr;
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].caption, "QOR Vindel");
    EXPECT_EQ(boxes->boxes[0].text, "A network transfer is in progress.\r\nPlease cancel before exiting.");
    // Only the icon bits are compared; the other flags of the box are left open.
    EXPECT_EQ(boxes->boxes[0].type & MB_ICONEXCLAMATION, (UINT)MB_ICONEXCLAMATION);
    // Once the transfer ended the window closes.
    ASSERT_EQ(CMainFrame::Main(), frame);
    // This destroys the window, so frame must not be used after it.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(CMainFrame::Main(), nullptr);
    // Still the one box from the refusal: the second close went through without a message.
    EXPECT_EQ(boxes->boxes.size(), 1u);
}

TEST_F(Loads, ExitDeletesTheTemporaryFilesInItsOrder)
{
    std::string log = dir + "timing.log";
    ASSERT_TRUE(Start("", Ini("Main", "Timing Log", log)));
    std::string one = dir + "one.tmp", two = dir + "two.tmp";
    qortest::WriteFile(one, "1");
    qortest::WriteFile(two, "2");
    app->RememberTempFile(one.c_str());
    app->RememberTempFile((dir + "never.tmp").c_str());   // cannot be deleted: passed over
    app->RememberTempFile(two.c_str());
    Stop();
    EXPECT_EQ(GetFileAttributesA(one.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(two.c_str()), INVALID_FILE_ATTRIBUTES);
    std::string text = qortest::ReadFile(log);
    size_t at = 0;
    // Each search starts where the previous step was found, so a step logged only before its
    // predecessor is reported as missing. The text "exit" must come first and "3-D controls" last.
    for (const char* step : {"exit", "style sheet", "document cache", "module clean-up", "gopher icons",
                             "decoded image", "temporary files", "windows sockets", "3-D controls"}) {
        size_t next = text.find(step, at);
        ASSERT_NE(next, std::string::npos) << step << " after " << at << " in\n" << text;
        at = next;
    }
}

TEST(BrowserWiring, TheProgramFillsEverySlotOfItsParts)
{
    const EngineHooks hooks = Browser_wiring();
    std::string left;
    for (const EngineSlot& slot : Engine_slots()) {
        SCOPED_TRACE(std::string(slot.record) + "." + slot.slot + " (" + slot.filledBy + ")");
        bool filled = Engine_isFilled(hooks, slot);
        // A slot must be filled when it belongs to the engine itself or to a part the program says
        // it fills. Other empty slots are only collected and printed, and do not fail the test.
        if (slot.engine || Browser_fillsPart(slot.filledBy))
            EXPECT_TRUE(filled);
        else
            left += std::string("  ") + slot.record + "." + slot.slot + " (" + slot.filledBy + ")\n";
    }
    std::printf("slots the program leaves to parts still to come:\n%s", left.c_str());
}

} // namespace
