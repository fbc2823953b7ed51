// The browser's start-up: what its command line, its settings and the
// shared settings file make of it, first as the logic that reads them, then
// as the program started in this process from each line of the table.
#include "browsertest.h"
#include "history.h"
#include "options.h"
#include "qorvdlres.h"
#include "services.h"
#include "startup.h"

#include <cstring>

namespace {

// Switches are read up to the first word without a dash, and the rest is the document list, so in
// "doc -k" the -k is no switch. The first letter decides, in either case: "-lx" counts as -l. An
// unknown switch is passed over and reading goes on, as "-x -k doc" shows. An -i with nothing
// after it leaves the file name empty.
TEST(StartupLine, SwitchesAndDocuments)
{
    const struct {
        const char* line;
        const char* settingsFile;
        bool kiosk;
        bool loadLast;
        const char* documents;
    } rows[] = {
        {"-i C:\\TMP\\X.INI -k", "C:\\TMP\\X.INI", true, false, ""},
        {"  -K -I x.ini page.htm", "x.ini", true, false, "page.htm"},
        {"-l A B", "", false, true, "A B"},
        {"-lx -k", "", true, true, ""},
        {"-x -k doc", "", true, false, "doc"},
        {"-i", "", false, false, ""},
        {"-i   ", "", false, false, ""},
        {"doc -k", "", false, false, "doc -k"},
        {"", "", false, false, ""},
    };
    for (const auto& r : rows) {
        // The trace adds the row's command line to each failure below, which would otherwise not
        // tell which row it came from.
        SCOPED_TRACE(r.line);
        StartupSwitches s = Startup_parseSwitches(r.line);
        EXPECT_EQ(s.settingsFile, r.settingsFile);
        EXPECT_EQ(s.kiosk, r.kiosk);
        EXPECT_EQ(s.loadLast, r.loadLast);
        EXPECT_EQ(s.documents, r.documents);
    }
}

// A word with a scheme is kept as it stands. A single letter before the colon is a drive, and the
// path becomes a file address with a bar for the colon and forward slashes; "C:WEB\A.HTM" gets no
// slash added after the bar. A plain name such as "index.htm" and a switch among the words give no
// address.
TEST(StartupLine, EachDocumentWordBecomesItsAddress)
{
    const struct {
        const char* list;
        std::vector<std::string> addresses;
    } rows[] = {
        {"index.htm", {}},
        {"news:comp.lang.c", {"news:comp.lang.c"}},
        {"http://host/a.html ftp://host/", {"http://host/a.html", "ftp://host/"}},
        {"D:\\DOCS\\X.HTM", {"file:///D|/DOCS/X.HTM"}},
        {"C:WEB\\A.HTM", {"file:///C|WEB/A.HTM"}},
        {"-x D:\\A.HTM  index.htm", {"file:///D|/A.HTM"}},
        // A scheme without "//" is no drive: mailto: stays an address.
        {"mailto:someone@example.org", {"mailto:someone@example.org"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.list);
        EXPECT_EQ(Startup_documentAddresses(r.list), r.addresses);
    }
}

TEST(StartupLine, LongLinesEndInAddresses)
{
    std::string many;
    // Each word ends in a space, the last one too. The count of exactly 10000 below shows that the
    // trailing space does not yield an empty word.
    for (int i = 0; i < 10000; ++i)
        many += "C:\\P" + std::to_string(i) + ".HTM ";
    // The line takes the same path as at start-up: the switches are split off first, then the
    // remaining list is turned into addresses.
    std::vector<std::string> addresses = Startup_documentAddresses(Startup_parseSwitches(many.c_str()).documents);
    ASSERT_EQ(addresses.size(), 10000u);
    EXPECT_EQ(addresses[9999], "file:///C|/P9999.HTM");

    std::string word = "C:\\" + std::string(65536, 'w');
    addresses = Startup_documentAddresses(word);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0].size(), word.size() + 8);
    // A very long file name must neither be shortened nor hide the switch behind it, so -k is
    // checked as well.
    StartupSwitches s = Startup_parseSwitches(("-i " + std::string(65536, 'i') + " -k").c_str());
    EXPECT_EQ(s.settingsFile.size(), 65536u);
    EXPECT_TRUE(s.kiosk);
}

// Gives each test two settings files in a folder named after the test, so one test's keys cannot
// turn up in another. The files are not created here; each test writes what it needs.
class StartupSettings : public testing::Test {
protected:
    void SetUp() override
    {
        dir = qortest::FreshDir(std::string("startup_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        own = dir + "own.ini";
        shared = dir + "shared.ini";
    }
    std::string dir, own, shared;
};

// Both rules agree on yes, true, no, false and on. They part on "1", "0" and an empty value: rule
// A reads these as false, rule B as true, even "0". A key moved from one rule to the other would
// change its meaning for such files.
TEST_F(StartupSettings, TheTwoReadingsOfABoolean)
{
    const struct {
        const char* value;
        bool ruleA;  // the application's keys
        bool ruleB;  // the frame's keys
    } rows[] = {
        {"yes", true, true}, {"true", true, true}, {"no", false, false}, {"false", false, false},
        {"1", false, true},  {"0", false, true},   {"on", false, false}, {"", false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        qortest::WriteFile(own, Ini("Main", "Key", r.value));
        // The default passed is "yes", yet an empty value reads as false under rule A. A key that
        // is present but empty therefore does not fall back to its default.
        EXPECT_EQ(Settings_ruleA("Main", "Key", "yes", own.c_str()), r.ruleA);
        EXPECT_EQ(Settings_ruleB("Main", "Key", "yes", own.c_str()), r.ruleB);
    }
    // A missing key takes its default.
    EXPECT_TRUE(Settings_ruleA("Main", "Missing", "yes", own.c_str()));
    // Rule B reads an empty value as true, so false here shows that the default "no" was used for
    // the missing key and not an empty text.
    EXPECT_FALSE(Settings_ruleB("Main", "Missing", "no", own.c_str()));
}

// Each component is judged by itself, with the fallbacks 0, 0 and 255. In "300,20,999" the 300
// gives 0, the 20 stays and the 999 gives 255. A component that is missing, not a number or too
// large for an integer falls back in the same way, and spaces around a number are accepted.
TEST(StartupColor, ComponentsOutOfRangeTakeTheirFallbacks)
{
    const struct {
        const char* text;
        COLORREF colour;
    } rows[] = {
        {"0,0,255", RGB(0, 0, 255)},    {"300,20,999", RGB(0, 20, 255)}, {"a,b", RGB(0, 0, 255)},
        {"12, 34 ,56", RGB(12, 34, 56)}, {"-1,256,-5", RGB(0, 0, 255)},   {"", RGB(0, 0, 255)},
        {"1,2", RGB(1, 2, 255)},         {"99999999999,7,8", RGB(0, 7, 8)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Startup_anchorColor(r.text), r.colour);
    }
}

// Three keys have a counterpart in the shared file: EmailAddress for E-mail, RelayHost for
// SMTP_Server and host for NNTP_Server. A value already present wins, so "mine" stays although the
// shared file names a relay. The call returns the e-mail address in force afterwards, whether it
// was taken over or was there before.
TEST_F(StartupSettings, EmptyValuesAreTakenOverFromTheSharedFile)
{
    qortest::WriteFile(shared, Ini("CONSOLE", "EmailAddress", "me@example.org") + Ini("SMTP", "RelayHost", "relay") +
                                   Ini("NEWS", "host", "news.example.org"));
    qortest::WriteFile(own, Ini("Services", "SMTP_Server", "mine"));
    EXPECT_EQ(Startup_takeOver(own.c_str(), shared.c_str()), "me@example.org");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {{"Main", "E-mail", "me@example.org"},
                {"Services", "SMTP_Server", "mine"},
                {"Services", "NNTP_Server", "news.example.org"}};
    for (const auto& r : rows) {
        char value[64];
        // The values are read back from the file itself, so the test shows that they were written
        // and not just returned.
        GetPrivateProfileStringA(r.section, r.key, "", value, sizeof value, own.c_str());
        EXPECT_STREQ(value, r.value) << r.key;
    }
    // Nothing to take over writes nothing.
    qortest::WriteFile(own, Ini("Main", "E-mail", "kept@example.org"));
    qortest::WriteFile(shared, "");
    EXPECT_EQ(Startup_takeOver(own.c_str(), shared.c_str()), "kept@example.org");
    // The whole section must be absent. Writing the two server keys with empty values would
    // already leave its heading behind.
    EXPECT_EQ(qortest::ReadFile(own).find("Services"), std::string::npos);
}

// The program started in this process, one line of the table each.
class StartupTable : public BrowserTest {};

// The two settings files give different colours, so the colour shows which one was read. From
// "300,20,999" in the file named by -i comes RGB(0, 20, 255); RGB(1, 2, 3) would mean that the
// switch came too late or was ignored.
TEST_F(StartupTable, AnotherSettingsFileAndKioskModeWithoutItsNotice)
{
    std::string other = dir + "OTHER.INI";
    qortest::WriteFile(other, Ini("Settings", "Anchor Color", "300,20,999"));
    ASSERT_TRUE(Start("-i " + other + " -k", Ini("Settings", "Anchor Color", "1,2,3")));
    EXPECT_STREQ(Shell_settingsFile(), other.c_str());
    EXPECT_EQ(browserOptions.anchorColor, RGB(0, 20, 255));
    EXPECT_TRUE(frame->m_kiosk);
    EXPECT_EQ(::GetMenu(frame->m_hWnd), nullptr);
    EXPECT_FALSE(frame->m_toolBar.IsWindowVisible());
    EXPECT_TRUE(frame->m_statusBar.IsWindowVisible());
    // The text is streamed only when the check fails, and then the list has a first entry, so
    // indexing it does not go wrong on the passing path.
    EXPECT_TRUE(boxes->boxes.empty()) << boxes->boxes[0].text;
    // Switched off and on again from the menu, the notice still never shows.
    frame->SendMessage(WM_COMMAND, ID_KIOSK_MODE);
    frame->SendMessage(WM_COMMAND, ID_KIOSK_MODE);
    EXPECT_TRUE(frame->m_kiosk);
    EXPECT_TRUE(boxes->boxes.empty());
}

// Kiosk mode is entered and left twice in the same run. The second round shows that leaving
// restores everything needed to enter again, and that the notice belongs to the first entry alone.
TEST_F(StartupTable, KioskModeFromTheMenuShowsItsNoticeOnce)
{
    ASSERT_TRUE(Start());
    // Escape outside kiosk mode does nothing.
    frame->SendMessage(WM_COMMAND, ID_KIOSK_ESCAPE);
    EXPECT_FALSE(frame->m_kiosk);
    RECT before;
    frame->GetWindowRect(&before);
    for (int i = 0; i < 2; ++i) {
        frame->SendMessage(WM_COMMAND, ID_KIOSK_MODE);
        EXPECT_TRUE(frame->m_kiosk);
        RECT r;
        frame->GetWindowRect(&r);
        // In kiosk mode the left border is pushed off the screen and the frame is at least as wide
        // as the screen.
        EXPECT_LT(r.left, 0);
        EXPECT_GE(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
        frame->SendMessage(WM_COMMAND, ID_KIOSK_ESCAPE);
        EXPECT_FALSE(frame->m_kiosk);
        frame->GetWindowRect(&r);
        // The exact rectangle from before has to come back, so the frame must remember its place
        // before it is enlarged, in the second round too.
        EXPECT_TRUE(EqualRect(&r, &before));
        EXPECT_TRUE(frame->m_toolBar.IsWindowVisible());
        EXPECT_NE(::GetMenu(frame->m_hWnd), nullptr);
    }
    // Both rounds together leave a single box. The list is not cleared between them.
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].caption, "Kiosk Mode");
    EXPECT_EQ(boxes->boxes[0].text, "To exit Kiosk mode, press Control-K or the Escape key.");
}

TEST_F(StartupTable, LoadLastTakesTheNewestAddressAndNothingElse)
{
    std::string a = ServePage("a.html", "<TITLE>A</TITLE>a"), b = ServePage("b.html", "<TITLE>B</TITLE>b");
    // Ini opens the section with its first key, and the lines appended to it as plain text fall
    // into the same section because no new heading comes between.
    ASSERT_TRUE(Start("-l " + b, Ini("FIFO", "URL 0", a) + "URL 1=" + b + "\r\nTitle 0=A\r\nTitle 1=B\r\n"));
    EXPECT_EQ(Shown(), a);
    // The title and address shown could not reveal a page that was loaded and then replaced, so
    // the server's record of requests is consulted.
    EXPECT_EQ(Requests("http_files", "/" + prefix + "b.html"), 0);
    Stop();
    // With no remembered address nothing is loaded.
    qortest::WriteFile(settings, "");
    ASSERT_TRUE(Start("-l " + b));
    // Even with nothing remembered, -l does not fall back to the document on the line.
    EXPECT_EQ(Shown(), "");
}

// Three runs share one home page setting. Its address is asked for once over all three, in the
// last run, which has an empty command line.
TEST_F(StartupTable, DocumentWordsLoadInTurnAndAnyListKeepsTheHomePageAway)
{
    std::string page = dir + "Page One.htm";
    qortest::WriteFile(dir + "first.htm", "<TITLE>First</TITLE>the first");
    qortest::WriteFile(dir + "second.htm", "<TITLE>Second</TITLE>the second");
    std::string home = ServePage("home.html", "<TITLE>Home</TITLE>home");
    const std::string autoload = Ini("Main", "Autoload Home Page", "yes") + "Home Page=" + home + "\r\n";
    ASSERT_TRUE(Start(dir + "first.htm " + dir + "second.htm", autoload));
    EXPECT_EQ(Shown(), Startup_fileAddress(dir + "second.htm"));
    // The list holds both addresses in the order of the words, and the asterisk marks the current
    // one. The first document was therefore really loaded, not skipped in favour of the last.
    EXPECT_EQ(History(), (std::vector<std::string>{Startup_fileAddress(dir + "first.htm"),
                                                   "*" + Startup_fileAddress(dir + "second.htm")}));
    EXPECT_EQ(Requests("http_files", "/" + prefix + "home.html"), 0);
    Stop();
    // A list of words that load nothing still keeps the home page away.
    ASSERT_TRUE(Start("index.htm", autoload));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Requests("http_files", "/" + prefix + "home.html"), 0);
    Stop();
    // This run is the counterpart to the two before it: with the same settings the home page does
    // load, so their counts of 0 are not due to a setting that has no effect.
    ASSERT_TRUE(Start("", autoload));
    EXPECT_EQ(Shown(), home);
    EXPECT_EQ(Requests("http_files", "/" + prefix + "home.html"), 1);
}

TEST_F(StartupTable, ANewsAddressIsLoadedAsOne)
{
    // No news host is set: the news module itself reports it.
    ASSERT_TRUE(Start("news:comp.lang.c"));
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].caption, "Cannot Connect to News Host");
    EXPECT_EQ(Shown(), "");
}

// Each row names the bits that must be on and those that must be off; bits in neither mask are not
// checked. The last row sets two keys by different readings: "1" does not turn the 8-bit sound on,
// while "0" leaves the logo animation on, as rules A and B do.
TEST_F(StartupTable, OptionsAndTheLinkColour)
{
    const struct {
        std::string settings;
        uint16_t set;
        uint16_t clear;
        COLORREF colour;
    } rows[] = {
        {"", OPT_EXTENDED_NEWS | OPT_INLINE_IMAGES | OPT_ANCHOR_UNDERLINE | OPT_ANCHOR_CURSOR | OPT_SHOW_URLS |
                 OPT_LOGO_ANIMATION,
         OPT_8BIT_SOUND | OPT_SAVE_POSITION, RGB(0, 0, 255)},
        {Ini("Main", "Use 8-bit Sound", "true") + "Show URLs=no\r\nLogo Animation=false\r\n" +
             Ini("Settings", "Anchor Color", "300,20,999"),
         OPT_8BIT_SOUND, OPT_SHOW_URLS | OPT_LOGO_ANIMATION, RGB(0, 20, 255)},
        {Ini("Main", "Use 8-bit Sound", "1") + "Logo Animation=0\r\n" + Ini("Settings", "Anchor Color", "a,b"), OPT_LOGO_ANIMATION,
         OPT_8BIT_SOUND, RGB(0, 0, 255)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.settings);
        ASSERT_TRUE(Start("", r.settings));
        // Comparing with the whole mask demands every bit in it. A test for nonzero would be
        // content with one.
        EXPECT_EQ(browserOptions.flags & r.set, r.set);
        EXPECT_EQ(browserOptions.flags & r.clear, 0);
        EXPECT_EQ(browserOptions.anchorColor, r.colour);
        Stop();
    }
}

// The keys width and height hold the right and bottom edges, not sizes. With x=100 and width=700
// the window is 600 wide, and with y=50 and height=550 it is 500 high.
TEST_F(StartupTable, TheWindowsPlaceIsKeptAcrossRuns)
{
    const std::string place = Ini("Main", "Save Last Position", "yes") +
                              Ini("Main Window", "x", "100") + "y=50\r\nwidth=700\r\nheight=550\r\n";
    ASSERT_TRUE(Start("", place));
    RECT r;
    frame->GetWindowRect(&r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 600);
    EXPECT_EQ(r.bottom - r.top, 500);
    Stop();
    // After the run the file must hold the same four numbers. Writing real sizes would give 600
    // and 500, and the window would shrink with each start.
    for (auto [key, value] : {std::pair{"x", 100}, {"y", 50}, {"width", 700}, {"height", 550}})
        EXPECT_EQ((int)GetPrivateProfileIntA("Main Window", key, -1, settings.c_str()), value) << key;

    // Without Save Last Position the place is not written.
    qortest::WriteFile(settings, Ini("Main Window", "x", "10") + "y=10\r\nwidth=500\r\nheight=400\r\n");
    ASSERT_TRUE(Start());
    frame->MoveWindow(20, 30, 300, 300);
    Stop();
    EXPECT_EQ((int)GetPrivateProfileIntA("Main Window", "x", -1, settings.c_str()), 10);

    // A place nobody could see or grab is no place: the window gets the
    // screen, no saved place either, and all of it is on the screen (its
    // status bar too).
    RECT work;
    // The work area leaves out the task bar, so a window that fits it is not hidden behind that.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // The second place fails because its keys are edges: a right edge of 100 lies left of x = 300,
    // a width of -200. The first lies wholly off the screen, and the empty string stands for no
    // saved place.
    for (const std::string& bad : {Ini("Main Window", "x", "-5000") + "y=-5000\r\nwidth=-4000\r\nheight=-4000\r\n",
                                   Ini("Main Window", "x", "300") + "y=300\r\nwidth=100\r\nheight=100\r\n",
                                   std::string()}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(Start("", bad));
        frame->GetWindowRect(&r);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_GE(r.right - r.left, 100);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        Stop();
    }
}

// One value is given to all four bar keys at once. "0" leaves the bars shown, which is the reading
// of rule B.
TEST_F(StartupTable, BarsFollowTheirKeys)
{
    const struct {
        const char* value;
        bool shown;
    } rows[] = {{"false", false}, {"no", false}, {"0", true}, {"yes", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        ASSERT_TRUE(Start("", Ini("Main", "Toolbar", r.value) + "Status bar=" + r.value + "\r\nTitle Display=" +
                                  r.value + "\r\nURL Display=" + r.value + "\r\n"));
        // IsWindowVisible gives an integer. Comparing it with FALSE first makes it a bool that can
        // be matched against the table.
        EXPECT_EQ(frame->m_toolBar.IsWindowVisible() != FALSE, r.shown);
        EXPECT_EQ(frame->m_statusBar.IsWindowVisible() != FALSE, r.shown);
        EXPECT_EQ(frame->m_titleBar.IsWindowVisible() != FALSE, r.shown);
        EXPECT_EQ(frame->m_urlBar.IsWindowVisible() != FALSE, r.shown);
        // The view begins below the visible bars, or at the top of the frame.
        RECT bar, pane;
        POINT top = {0, 0};
        // Window rectangles are in screen coordinates, so the corner of the frame's client area is
        // converted before the view's top is compared with it.
        frame->ClientToScreen(&top);
        frame->m_toolBar.GetWindowRect(&bar);
        view->GetWindowRect(&pane);
        if (r.shown)
            EXPECT_GE(pane.top, bar.bottom);
        else
            EXPECT_EQ(pane.top, top.y);
        Stop();
    }
}

// Three pages are loaded with room for two. The newest comes first, so c is entry 0 and b is entry
// 1, and a is dropped. A page without a title is listed under its address. The old entry 2 is
// neither overwritten nor removed.
TEST_F(StartupTable, RememberLastKeepsTheNewestAddresses)
{
    std::string a = ServePage("a.html", "<TITLE>Page A</TITLE>a"), b = ServePage("b.html", "<TITLE>Page B</TITLE>b"),
                c = ServePage("c.html", "<P>no title");
    ASSERT_TRUE(Start("", Ini("Main", "Remember Last", "2") + Ini("FIFO", "URL 2", "http://old.example/")));
    for (const std::string& page : {a, b, c})
        EXPECT_TRUE(Load(page)) << page;
    Stop();
    char value[256];
    const struct {
        const char* key;
        std::string value;
    } rows[] = {{"URL 0", c}, {"Title 0", c}, {"URL 1", b}, {"Title 1", "Page B"}, {"URL 2", "http://old.example/"}};
    for (const auto& r : rows) {
        GetPrivateProfileStringA("FIFO", r.key, "", value, sizeof value, settings.c_str());
        EXPECT_EQ(value, r.value) << r.key;
    }
    // The old third entry is not read back.
    ASSERT_TRUE(Start());
    // The limit holds on reading too: the file still has an entry 2, yet each list gets two.
    EXPECT_EQ(frame->UrlCombo()->GetCount(), 2);
    EXPECT_EQ(frame->TitleCombo()->GetCount(), 2);
}

// A toolbar style of 99 gets the large buttons, a count of 100000 is cut to 32767, and a negative
// count still lets a page load and appear in the address list. None of the bad values may keep the
// window from opening.
TEST_F(StartupTable, SettingsOutOfRangeStillGiveAWindow)
{
    ASSERT_TRUE(Start("", Ini("Main", "Toolbar Style", "99") + "Remember Last=100000\r\n" +
                              Ini("Settings", "Anchor Color", "a,b")));
    // Any style but 1 and 2 is pictures and text.
    EXPECT_EQ(frame->m_toolBar.m_sizeButton, CSize(52, 36));
    EXPECT_EQ(frame->m_toolBar.GetCount(), 20);
    EXPECT_EQ(UrlHistory_rememberCount(), 32767);
    std::string page = ServePage("p.html", "<TITLE>P</TITLE>p");
    EXPECT_TRUE(Load(page));
    Stop();
    ASSERT_TRUE(Start("", Ini("Main", "Remember Last", "-3")));
    EXPECT_TRUE(Load(page));
    EXPECT_EQ(frame->UrlCombo()->GetCount(), 1);
}

// The two files disagree on the toolbar, yes against no, so the hidden bar shows that the contents
// of the file named by -i are in use and not merely its name.
TEST_F(StartupTable, AnEnvironmentNameGivesWayToTheSwitch)
{
    std::string named = dir + "named.ini";
    qortest::WriteFile(named, Ini("Main", "Toolbar", "no"));
    ASSERT_TRUE(Start("-i " + named, Ini("Main", "Toolbar", "yes")));
    EXPECT_STREQ(Shell_settingsFile(), named.c_str());
    EXPECT_FALSE(frame->m_toolBar.IsWindowVisible());
}

} // namespace
