// The view's commands, keys and Find, and the small dialogs the engine's
// slots run, in the browser program started in this process from its one
// wiring: real pages from the loopback servers, the dialogs answered as a
// person would fill them in.
#include "browsertest.h"
#include "afxdlgs.h"
#include "dialogres.h"
#include "dialogs.h"
#include "ftp.h"
#include "loadstate.h"
#include "options.h"
#include "payment.h"
#include "qorvdlres.h"
#include "sgml.h"
#include "sourcedlg.h"
#include "viewcmds.h"

#include <shlobj.h>

#include <cstring>
#include <functional>

namespace {

class Commands : public BrowserTest {
protected:
    // SendMessage returns after the command has been handled, so a test can check the outcome in
    // its next statement.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id); }
    // The key goes straight to the view, so the test does not depend on which window has the
    // focus.
    void Key(UINT key) { view->SendMessage(WM_KEYDOWN, key, 1); }
    std::string Path(const std::string& address)
    {
        size_t slash = address.find('/', address.find("//") + 2);
        return address.substr(slash);
    }
    std::string Control(HWND dialog, int id)
    {
        // The empty start value stands if the control does not exist. A text of 4096 characters or
        // more is cut to fit.
        char text[4096] = "";
        ::GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    // Settings that turn on a cache of ten documents, for tests that go back to a page or count
    // its requests.
    const std::string cached = Ini("Document Caching", "Number", "10");
};

// The common dialogs answered with a file name, or cancelled.
struct FileAnswer {
    std::string path;  // empty: Cancel
    std::vector<std::string> titles;
    std::vector<std::string> defaults;
    // A static function, as the hook takes a plain pointer; the object comes back through the
    // context. TRUE means that a file was chosen and FALSE that the dialog was cancelled.
    static BOOL Answer(void* context, AfxCommonDialogKind kind, void* data)
    {
        auto* self = (FileAnswer*)context;
        // Other kinds of common dialog are treated as cancelled, because their data is not an
        // OPENFILENAMEA and must not be read as one.
        if (kind != afxOpenFile && kind != afxSaveFile)
            return FALSE;
        auto* ofn = (OPENFILENAMEA*)data;
        // The title and the proposed name are recorded before the decision, so a cancelled dialog
        // leaves its entry as well. The proposed name has to be read before the answer overwrites
        // the same buffer.
        self->titles.push_back(ofn->lpstrTitle ? ofn->lpstrTitle : "");
        self->defaults.push_back(ofn->lpstrFile ? ofn->lpstrFile : "");
        if (self->path.empty())
            return FALSE;
        // The copy is limited to the caller's buffer, terminator included, so a longer path is
        // cut.
        lstrcpynA(ofn->lpstrFile, self->path.c_str(), (int)ofn->nMaxFile);
        return TRUE;
    }
    // The hook keeps the address of this object, so the object must stay where it is until its
    // destructor takes the hook away. The destructor installs nothing in its place, so two of
    // these should not overlap.
    explicit FileAnswer(std::string p) : path(std::move(p)) { AfxSetCommonDialogProc(Answer, this); }
    ~FileAnswer() { AfxSetCommonDialogProc(nullptr, nullptr); }
};

void Type(HWND dialog, int id, const std::string& text)
{
    ::SetDlgItemTextA(dialog, id, text.c_str());
}

// The press is posted, not sent, so the answering function returns before the dialog acts on it. A
// sent OK would end the dialog while the function is still working with it.
void Press(HWND dialog, int id)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, id));
}

TEST(ViewCommandParts, RedrawTimeAndFileAddresses)
{
    std::string ini = qortest::FreshDir("redraw") + "r.ini";
    struct {
        const char* value;  // null: no key
        int32_t ms;
    } times[] = {{nullptr, 1500}, {"0.25", 250}, {"0", 0}, {"soon", 0}, {"-2", 0}, {"2.9999", 2999}};
    for (const auto& t : times) {
        qortest::WriteFile(ini, t.value ? Ini("Main", "Redraw Time", t.value) : "");
        EXPECT_EQ(View_readRedrawTime(ini.c_str()), t.ms) << (t.value ? t.value : "(none)");
    }
    struct {
        const char* path;
        bool lower;
        const char* address;
    } files[] = {{"C:\\WEB\\A.HTM", true, "file:///c|/web/a.htm"},
                 {"D:\\Pages\\x.html", true, "file:///d|/pages/x.html"},
                 {"C:\\WEB\\A.HTM", false, "file:///C|/WEB/A.HTM"},
                 {"\\\\server\\share\\a:b.htm", true, "file://///server/share/a|b.htm"}};
    for (const auto& f : files)
        EXPECT_EQ(View_fileAddress(f.path, f.lower), f.address);
}

// On a screen of 800 by 600 the small window goes to (800 - 200) / 2 = 300 and (600 - 100) / 2 =
// 250. The wide one would start at -100 and is held at 0. Centred on the corner it would reach
// from 650 to 850, so it is pushed back by 50 to end at 800.
TEST(ViewCommandParts, CenterDialogKeepsTheWindowOnTheScreen)
{
    const RECT small = {0, 0, 200, 100};
    const RECT wide = {0, 0, 1000, 100};
    const RECT corner = {700, 500, 800, 600};
    const RECT centre = {0, 0, 800, 600};
    struct {
        const RECT* window;
        const RECT* parent;
        RECT place;
    } cases[] = {
        {&small, nullptr, {300, 250, 500, 350}},   // the screen's centre
        {&small, &centre, {300, 250, 500, 350}},
        {&wide, nullptr, {0, 250, 1000, 350}},     // wider than the screen: x = 0
        {&small, &corner, {600, 500, 800, 600}},   // pushed back from the corner
    };
    for (const auto& c : cases) {
        RECT r = CenterDialog_place(*c.window, c.parent, 800, 600);
        EXPECT_EQ(r.left, c.place.left);
        EXPECT_EQ(r.top, c.place.top);
        EXPECT_EQ(r.right, c.place.right);
        EXPECT_EQ(r.bottom, c.place.bottom);
    }
}

// The search position is kept in two members of the view: findItem is the run of text last matched
// and findPosition the place in it from which to go on. Each Find Next continues from there, and a
// null findItem means a start at the top. The 120 filler lines put the last match far below the
// first screen.
TEST_F(Commands, FindNextWalksThePageAndStartsAgainAtItsEnd)
{
    std::string body;
    for (int i = 0; i < 120; ++i)
        body += "<P>Filler line " + std::to_string(i) + "\n";
    std::string page = ServePage("find.html", "<TITLE>Find</TITLE><P>Needle here and needle there.\n" + body +
                                                  "<P>The last NEEDLE.\n");
    ASSERT_TRUE(Start("", cached));
    // The window is made small so that the page is much longer than the view and a match near its
    // end has to scroll.
    frame->MoveWindow(0, 0, 600, 400);
    // Nothing shown yet: no data.
    view->FindString(FALSE, "needle");
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Failed to find any data in document!");
    EXPECT_EQ(boxes->boxes[0].caption, "Find operation");
    ASSERT_TRUE(Load(page));
    view->UpdateWindow();

    // The real Find dialog, its Find Next relayed by the frame.
    Command(ID_EDIT_FIND);
    ASSERT_NE(view->findDialog, nullptr);
    HWND find = view->findDialog->m_hWnd;
    ASSERT_TRUE(::IsWindow(find));
    Command(ID_EDIT_FIND);  // a second Find keeps the one dialog
    EXPECT_EQ(view->findDialog->m_hWnd, find);
    ::SetDlgItemTextA(find, 0x480, "needle");
    // The press is sent, not posted, so the search is over and the view's members are up to date
    // when next returns.
    auto next = [&] { ::SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(find, IDOK)); };
    boxes->boxes.clear();
    next();
    const LineItem* first = view->findItem;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    // The second one in the same run, one character on.
    next();
    EXPECT_EQ(view->findItem, first);
    // findPosition points one character past the start of the match, so one is subtracted to read
    // the matched word.
    EXPECT_EQ(std::string(view->findPosition - 1, 6), "needle");
    // "Needle" begins the run and would leave a position of 1. The second match starts at offset
    // 16, so a position above 10 rules out having found the first one again.
    EXPECT_GT(view->findPosition - first->text, 10);
    // The last one, case-blind, far down the page.
    next();
    EXPECT_GT(view->GetScrollPosition().y, 1000);
    EXPECT_TRUE(boxes->boxes.empty());
    next();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Reached end of document!");
    EXPECT_EQ(boxes->boxes[0].caption, "Find String");
    EXPECT_EQ(boxes->boxes[0].owner, find);
    // The ended search clears the item, and that is what makes the next press begin at the top.
    EXPECT_EQ(view->findItem, nullptr);
    // From the top again.
    next();
    EXPECT_EQ(view->findItem, first);

    // Match case skips "NEEDLE"; a new text starts at the top.
    ::CheckDlgButton(find, 0x411, BST_CHECKED);
    ::SendMessageA(find, WM_COMMAND, MAKEWPARAM(0x411, BN_CLICKED), (LPARAM)::GetDlgItem(find, 0x411));
    ::SetDlgItemTextA(find, 0x480, "NEEDLE");
    boxes->boxes.clear();
    next();
    // The view scrolls straight to the end: "Needle" and "needle" near the top are passed over
    // with case matching on, and the last line has the one occurrence in capitals.
    EXPECT_GT(view->GetScrollPosition().y, 1000);
    next();
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Reached end of document!");

    // Closing the dialog: the view forgets it.
    ::SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)::GetDlgItem(find, IDCANCEL));
    // The dialog may be taken down by messages that are handled later, so the queue is pumped
    // until the view has dropped it, for at most two seconds.
    qortest::PumpUntil([&] { return view->findDialog == nullptr; }, 2000);
    EXPECT_EQ(view->findDialog, nullptr);
    EXPECT_FALSE(::IsWindow(find));
}

// Scroll positions are compared with each other and not with exact values, which would depend on
// fonts and line heights. Loads are told apart by the server's count of requests.
TEST_F(Commands, KeysReloadGoBackAndScroll)
{
    std::string body;
    for (int i = 0; i < 150; ++i)
        body += "<P>Line " + std::to_string(i) + "\n";
    std::string a = ServePage("a.html", "<TITLE>A</TITLE><P>A"), b = ServePage("b.html", "<TITLE>B</TITLE>" + body);
    ASSERT_TRUE(Start("", cached + Ini("Main", "Home Page", a)));
    frame->MoveWindow(0, 0, 600, 400);
    ASSERT_TRUE(Load(a));
    ASSERT_TRUE(Load(b));
    view->UpdateWindow();
    // The count before the reload is pinned down, so that the 2 expected after R means one more
    // request and not two.
    ASSERT_EQ(Requests("http_files", Path(b)), 1);

    // R: the page once more from the server, exactly one request.
    Key('R');
    EXPECT_EQ(Shown(), b);
    EXPECT_EQ(Requests("http_files", Path(b)), 2);
    view->UpdateWindow();

    Key(VK_NEXT);
    int paged = view->GetScrollPosition().y;
    EXPECT_GT(paged, 200);
    Key(VK_UP);
    EXPECT_LT(view->GetScrollPosition().y, paged);
    Key(VK_END);
    EXPECT_GT(view->GetScrollPosition().y, paged);
    Key(VK_HOME);
    EXPECT_EQ(view->GetScrollPosition().y, 0);

    // From b the history goes back to a and forward to b, and then H loads the home page, which is
    // a again.
    Key('B');
    EXPECT_EQ(Shown(), a);
    Key('F');
    EXPECT_EQ(Shown(), b);
    Key('H');
    EXPECT_EQ(Shown(), a);
    EXPECT_EQ(Requests("http_files", Path(a)), 1);   // both from the cache
}

// The two option kinds are checked in different ways: the news option is read back from the
// settings file while the program still runs, so it is written at the moment of the toggle, and
// the others are compared with their own bit before the command.
TEST_F(Commands, OptionsToggleAndTheOnesKeptAreWritten)
{
    ASSERT_TRUE(Start("", Ini("Main", "Extended News Parsing", "yes")));
    ASSERT_TRUE(browserOptions.flags & OPT_EXTENDED_NEWS);
    Command(ID_EXTENDED_NEWS);
    char value[16] = "";
    GetPrivateProfileStringA("Main", "Extended News Parsing", "", value, sizeof value, settings.c_str());
    EXPECT_STREQ(value, "no");
    EXPECT_FALSE(browserOptions.flags & OPT_EXTENDED_NEWS);
    Command(ID_EXTENDED_NEWS);
    GetPrivateProfileStringA("Main", "Extended News Parsing", "", value, sizeof value, settings.c_str());
    EXPECT_STREQ(value, "yes");

    const uint16_t cursor = browserOptions.flags & OPT_ANCHOR_CURSOR;
    Command(ID_ANCHOR_CURSOR);
    EXPECT_NE(browserOptions.flags & OPT_ANCHOR_CURSOR, cursor);
    const uint16_t images = browserOptions.flags & OPT_INLINE_IMAGES;
    Command(ID_AUTOLOAD_IMAGES);
    EXPECT_NE(browserOptions.flags & OPT_INLINE_IMAGES, images);

    // Load To Disk lights the DISK pane.
    EXPECT_FALSE(loadToDiskMode);
    Command(ID_LOAD_TO_DISK);
    EXPECT_TRUE(loadToDiskMode);
    // The pane's state is brought up to date in idle time, which the test does not wait for, so
    // the update message is sent by hand.
    frame->m_statusBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    CCmdUI probe;
    int pane = frame->m_statusBar.CommandToIndex(ID_INDICATOR_DISK);
    UINT id, style;
    int width;
    frame->m_statusBar.GetPaneInfo(pane, id, style, width);
    // A pane is lit when its disabled style is off.
    EXPECT_FALSE(style & SBPS_DISABLED);
    // The mode is a global variable of the process, so switching it back also keeps later tests
    // from saving pages to disk.
    Command(ID_LOAD_TO_DISK);
    EXPECT_FALSE(loadToDiskMode);
    frame->m_statusBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    frame->m_statusBar.GetPaneInfo(pane, id, style, width);
    EXPECT_TRUE(style & SBPS_DISABLED);
    (void)probe;

    // Save and Save As are not there yet, and say so.
    Command(ID_FILE_SAVE);
    Command(ID_FILE_SAVE_AS);
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_EQ(boxes->boxes[1].text, "This feature is not yet implemented.");
    EXPECT_EQ(boxes->boxes[1].caption, "QOR Vindel");
    // The mask keeps the icon bits alone, so the buttons and the modality of the box do not matter
    // here.
    EXPECT_EQ(boxes->boxes[1].type & MB_ICONMASK, (UINT)MB_ICONHAND);
    EXPECT_EQ(boxes->boxes[1].owner, view->m_hWnd);
}

TEST_F(Commands, OpenUrlAndOpenLocalFile)
{
    std::string page = ServePage("typed.html", "<TITLE>Typed</TITLE><P>typed");
    ASSERT_TRUE(Start("", cached));
    std::vector<std::string> captions, texts;
    {
        // The function is called for each dialog that opens. The entry is read before it is typed
        // over, so the second reading shows what the program itself put there.
        qortest::DialogAnswerer answer([&](HWND dialog) {
            char caption[64] = "";
            ::GetWindowTextA(dialog, caption, sizeof caption);
            captions.push_back(caption);
            texts.push_back(Control(dialog, IDC_TEXT_ENTRY));
            // Spaces in front and a space and a tab behind are added so that the trimming can be
            // seen, both in the address loaded and in the one offered the next time.
            Type(dialog, IDC_TEXT_ENTRY, "  " + page + " \t");
            Press(dialog, IDOK);
        });
        Command(ID_OPEN_URL);
        EXPECT_EQ(Shown(), page);
        // The last address comes back, trimmed.
        Command(ID_OPEN_URL);
    }
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Open URL");
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], page);

    // Cancel loads nothing.
    {
        // The first answering object has gone out of scope by now, so this one alone handles the
        // next dialog.
        qortest::DialogAnswerer cancel([](HWND dialog) { Press(dialog, IDCANCEL); });
        std::string shown = Shown();
        Command(ID_OPEN_URL);
        EXPECT_EQ(Shown(), shown);
    }

    // A local file by its DOS path, upper case as a dialog may give it.
    std::string file = dir + "LOCAL.HTM";
    qortest::WriteFile(file, "<TITLE>Local</TITLE><P>local page");
    {
        FileAnswer answer(file);
        Command(ID_OPEN_LOCAL_FILE);
        ASSERT_EQ(answer.titles.size(), 1u);
        EXPECT_EQ(answer.titles[0], "Open Local File");
    }
    // The Open Local File command lower-cases the whole path, as the argument true does, while a
    // file dropped on the frame keeps its case.
    std::string expected = View_fileAddress(file.c_str(), true);
    // Searching backwards from position 0 can match just at the start, which makes this a test for
    // a prefix. It expects the test folder to be on drive Z.
    EXPECT_EQ(expected.rfind("file:///z|/", 0), 0u) << expected;
    EXPECT_EQ(Shown(), expected);
}

TEST_F(Commands, BasicAuthorizationAsksForNameAndPassword)
{
    ASSERT_TRUE(Start("", cached));
    // By another name of the host than other tests use: credentials are
    // kept per host for the whole run.
    qortest::Server cases = qortest::ServerAddress("http_cases");
    // The page is asked for through "localhost", which counts as another host only because the
    // server's usual address is the number.
    ASSERT_EQ(cases.host, "127.0.0.1");
    std::string page = "http://localhost:" + std::to_string(cases.port) + "/auth/vault.html";
    std::vector<std::string> prompts;
    std::vector<bool> hidden;
    qortest::DialogAnswerer answer([&](HWND dialog) {
        prompts.push_back(Control(dialog, IDC_PROMPT_LABEL));
        HWND edit = ::GetDlgItem(dialog, IDC_PROMPT_EDIT);
        // An edit control that hides its text reports the character it shows instead; a plain one
        // reports 0.
        hidden.push_back(::SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0) != 0);
        // The answer depends on the order of the prompts: the first gets the name, the second the
        // password. The count has already gone up, so it is 1 at the first.
        Type(dialog, IDC_PROMPT_EDIT, prompts.size() == 1 ? "reader" : "open sesame");
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(Load(page));
    EXPECT_EQ(Shown(), page);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[0].find("Enter username for realm \"qor test\""), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[1], "Enter password to authenticate yourself: ");
    EXPECT_EQ(hidden, (std::vector<bool>{false, true}));
}

// The dialog is filled from the Billing section, where the state is a full name. That makes the
// first OK fail, the state is corrected in the same dialog, and the page is asked for again with
// the payment.
TEST_F(Commands, PaymentRequiredAsksForTheCardAndThePaidRetryIsAccepted)
{
    const std::string billing = "[Billing]\r\nName=Ada Lovelace\r\nAddress=12 Analytical Row\r\nCity=Springfield\r\n"
                                "State/Region=Illinois\r\nPostal Code=62701\r\nDay Phone=555-0100\r\n"
                                "Account Number=4111 1111 1111 1111\r\nExpiration Month=7\r\nExpiration Year=99\r\n"
                                "Card Type=VISA\r\nFirst Name=Ada\r\nLast Name=Lovelace\r\n";
    ASSERT_TRUE(Start("", cached + billing + Ini("Main", "E-mail", "buyer@example.org")));
    std::string page = Base("http_pay") + "/pay2/article.html";
    std::vector<std::string> seen;
    int count = 0, selected = -1;
    std::string chosen;
    qortest::DialogAnswerer answer([&](HWND dialog) {
        // The fields are read before anything is typed, so they show what came from the settings
        // and the price from the server.
        seen.push_back(Control(dialog, IDC_PAY_COST) + "|" + Control(dialog, IDC_PAY_NAME) + "|" +
                       Control(dialog, IDC_PAY_STATE));
        HWND countries = ::GetDlgItem(dialog, IDC_PAY_COUNTRY);
        count = (int)::SendMessageA(countries, CB_GETCOUNT, 0, 0);
        selected = (int)::SendMessageA(countries, CB_GETCURSEL, 0, 0);
        char name[64] = "";
        ::SendMessageA(countries, CB_GETLBTEXT, selected, (LPARAM)name);
        chosen = name;
        // OK with a state that is no U.S. abbreviation: refused, the dialog
        // stays; with "IL" it goes.
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, IDOK));
        // The OK above was sent, so its refusal is complete and the dialog is still open when the
        // state is replaced. The second OK is posted, as it will close the dialog.
        Type(dialog, IDC_PAY_STATE, "IL");
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(Load(page));
    // One entry means that the refused OK kept the same dialog and did not open a second one.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "$0.25|Ada Lovelace|Illinois");
    EXPECT_EQ(count, 239);
    EXPECT_EQ(selected, PAYMENT_US_COUNTRY);
    EXPECT_EQ(chosen, "United States");
    ASSERT_GE(boxes->boxes.size(), 1u);
    EXPECT_EQ(boxes->boxes[0].text, "Please use the U.S. Postal Service abbreviation for your State.");
    EXPECT_EQ(boxes->boxes[0].caption, "QOR Charge");
    CWinvindeDoc* doc = view->GetDocument();
    ASSERT_NE(doc, nullptr);
    std::string text;
    // The document is a linked list of elements. Those without text have a null pointer and are
    // skipped; the rest are joined so that a phrase can be found in them.
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next)
        if (e->text)
            text += (LPCSTR)*e->text;
    EXPECT_NE(text.find("paid "), std::string::npos) << text;
    EXPECT_NE(text.find("US"), std::string::npos) << text;
}

// The address names a user but no password, so the dialog must come up once, with that name filled
// in and the typed password hidden.
TEST_F(Commands, AnFtpAddressWithAUserAsksForThePassword)
{
    ASSERT_TRUE(Start("", cached));
    qortest::Server ftp = qortest::ServerAddress("ftp_vsftpd");
    ASSERT_NE(ftp.port, 0);
    std::string address = "ftp://qorftp@" + ftp.host + ":" + std::to_string(ftp.port) + "/";
    std::vector<std::string> logins;
    qortest::DialogAnswerer answer([&](HWND dialog) {
        logins.push_back(Control(dialog, IDC_FTP_LOGIN));
        EXPECT_NE(::SendDlgItemMessageA(dialog, IDC_FTP_PASSWORD, EM_GETPASSWORDCHAR, 0, 0), 0);
        Type(dialog, IDC_FTP_PASSWORD, "qorpass");
        Press(dialog, IDOK);
    });
    ASSERT_TRUE(Load(address));
    EXPECT_EQ(logins, (std::vector<std::string>{"qorftp"}));
    CWinvindeDoc* doc = view->GetDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(std::string(doc->GetTitle()).find("FTP Directory of"), std::string::npos) << (LPCSTR)doc->GetTitle();
    // The control connection outlives the program's sockets otherwise.
    FtpAccess_closeAll();
}

// Setting the text of a single-line edit notifies the dialog just as typing does, and the
// correction has been made by the time the text is read back. "123" is cut to "12" and "x5" loses
// its letter.
TEST_F(Commands, PaymentMonthEntryIsRepairedAsItIsTyped)
{
    ASSERT_TRUE(Start());
    PaymentFields fields;
    fields.month = "1";
    std::vector<std::string> months;
    qortest::DialogAnswerer answer([&](HWND dialog) {
        Type(dialog, IDC_PAY_MONTH, "123");
        months.push_back(Control(dialog, IDC_PAY_MONTH));
        Type(dialog, IDC_PAY_MONTH, "x5");
        months.push_back(Control(dialog, IDC_PAY_MONTH));
        Press(dialog, IDCANCEL);
    });
    // Cancel makes the dialog function return 0.
    EXPECT_EQ(Dialogs_payment("$1", "host", &fields), 0);
    EXPECT_EQ(months, (std::vector<std::string>{"12", "5"}));
    // There is one box for each bad entry. Putting the corrected text back changes the control
    // again, and that change must not be reported as another error.
    ASSERT_EQ(boxes->boxes.size(), 2u);
    EXPECT_EQ(boxes->boxes[0].text, "Please enter no more than two digits for this field.");
    EXPECT_EQ(boxes->boxes[1].text, "Please enter digits only for this field.");
}

TEST_F(Commands, TheSourceWindowShowsThePageAndSavesIt)
{
    const std::string html = "<TITLE>Source</TITLE>\n<P>Some <B>bold</B> text.\n";
    std::string page = ServePage("source.html", html);
    ASSERT_TRUE(Start("", cached));
    // The source last received is kept for the whole process, so a page from an earlier test would
    // otherwise appear here.
    DocumentSource_clear();  // as at the start of a run
    Command(ID_DOCUMENT_SOURCE);
    ASSERT_NE(view->sourceWindow, nullptr);
    HWND source = view->sourceWindow->m_hWnd;
    EXPECT_TRUE(::IsWindowVisible(source));
    EXPECT_EQ(Control(source, IDC_SOURCE_EDIT).rfind("Currently Unable to Display Document Source", 0), 0u);

    // The source window is already open when the page is loaded, and its text has to follow
    // without the command being given again.
    ASSERT_TRUE(Load(page));
    std::string shown = Control(source, IDC_SOURCE_EDIT);
    // The whole page, its first tag too, with CR LF line ends.
    EXPECT_EQ(shown, "<TITLE>Source</TITLE>\r\n<P>Some <B>bold</B> text.\r\n");

    std::string saved = dir + "saved.htm";
    {
        FileAnswer answer(saved);
        view->sourceWindow->SendMessage(WM_COMMAND, ID_SOURCE_SAVE_AS);
        ASSERT_EQ(answer.defaults.size(), 1u);
        // The proposed name has the short DOS form, eight characters, a dot and three more.
        EXPECT_EQ(answer.defaults[0], "bt_TheSo.htm");
    }
    // The saved file must match the window's text byte for byte, including the line ends, which
    // the served page had as a single LF.
    EXPECT_EQ(qortest::ReadFile(saved), shown);
    EXPECT_TRUE(boxes->boxes.empty());

    // A file that cannot be made is reported.
    {
        // The folders in this path do not exist, so the file cannot be created and the save has to
        // fail.
        FileAnswer answer(dir + "no\\such\\folder\\x.htm");
        view->sourceWindow->SendMessage(WM_COMMAND, ID_SOURCE_SAVE_AS);
    }
    ASSERT_EQ(boxes->boxes.size(), 1u);
    EXPECT_NE(boxes->boxes[0].text.find("Unable to save"), std::string::npos);

    // Exit hides it; Document Source shows it again.
    view->sourceWindow->SendMessage(WM_COMMAND, IDOK);
    // The handle taken at the beginning is used up to the end, so Exit has to hide the window and
    // not destroy it.
    EXPECT_FALSE(::IsWindowVisible(source));
    Command(ID_DOCUMENT_SOURCE);
    EXPECT_TRUE(::IsWindowVisible(source));
}

TEST_F(Commands, NoticeAndAudioControl)
{
    ASSERT_TRUE(Start());
    std::vector<std::string> texts;
    {
        qortest::DialogAnswerer answer([&](HWND dialog) {
            texts.push_back(Control(dialog, IDC_NOTICE_LEGAL));
            Press(dialog, IDOK);
        });
        Command(ID_SHOW_NOTICE);
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0].empty());

    CAudioControlDlg& audio = frame->m_audioDlg;
    // The dialog has no window until it is first shown, so the handle is tested before its
    // visibility is asked for.
    EXPECT_FALSE(audio.m_hWnd && audio.IsWindowVisible());
    audio.ShowPlaying();
    ASSERT_TRUE(::IsWindow(audio.m_hWnd));
    // An owned window stays above its owner and is hidden when the owner is minimised.
    EXPECT_EQ(::GetWindow(audio.m_hWnd, GW_OWNER), frame->m_hWnd);
    EXPECT_TRUE(audio.IsWindowVisible());
    audio.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUDIO_PAUSE, BN_CLICKED));
    // The button carries the name of what it will do next, so it reads Resume while paused and
    // Pause again afterwards.
    EXPECT_EQ(Control(audio.m_hWnd, IDC_AUDIO_PAUSE), "Resume");
    audio.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUDIO_PAUSE, BN_CLICKED));
    EXPECT_EQ(Control(audio.m_hWnd, IDC_AUDIO_PAUSE), "Pause");
    // A device's done report of a clip no longer playing leaves the window.
    frame->SendMessage(MM_WOM_DONE, (WPARAM)0x1234, 0);
    EXPECT_TRUE(audio.IsWindowVisible());
    audio.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AUDIO_STOP, BN_CLICKED));
    EXPECT_FALSE(audio.IsWindowVisible());
}

TEST_F(Commands, AFileDroppedOnTheFrameIsLoaded)
{
    ASSERT_TRUE(Start("", cached));
    std::string file = dir + "Dropped.htm";
    qortest::WriteFile(file, "<TITLE>Dropped</TITLE><P>dropped");
    // A drop as the shell makes it: a DROPFILES block with one name.
    const size_t size = sizeof(DROPFILES) + file.size() + 2;
    // The zeroed block supplies both end bytes and leaves the fWide field at 0, which marks the
    // names as ANSI. With garbage in that field they could be read as wide characters.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = (DROPFILES*)GlobalLock(block);
    // The names begin directly behind the header, at this offset from the start of the block.
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy((char*)drop + sizeof(DROPFILES), file.c_str(), file.size());
    // The block is unlocked before it is handed over. By the convention of WM_DROPFILES the
    // receiver releases it with DragFinish, so it is not freed here.
    GlobalUnlock(block);
    frame->SendMessage(WM_DROPFILES, (WPARAM)block);
    EXPECT_EQ(Shown(), View_fileAddress(file.c_str(), false));
}

} // namespace
