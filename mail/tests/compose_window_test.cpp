// The compose window as the program wires it, on an MDI frame with the
// program's menu and a fresh store: set-up by reply method, moving between
// the fields, the toolbar's pairs, files inserted and attached, sending
// offline into the outbox and online through aiosmtpd, and reply and
// forward from a folder's list and a view window.
#include "attachwin.h"
#include "compose.h"
#include "mailapp.h"
#include "mailres.h"
#include "qortest.h"
#include "storetest.h"
#include "toolbar.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace storetest;

const char kRecorder[] = "127.0.0.25";

// Reads what the test mail server stored for one recipient; the file is named after the address.
// Tests that use it therefore need addresses that no earlier run has used.
std::string RecorderFile(const std::string& to)
{
    return qortest::ReadFile(qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\smtp_aiosmtpd\\mail\\" + to);
}

// The frame stays hidden: a window's own visibility bit.
bool Visible(HWND w)
{
    // IsWindowVisible also asks the parents and would be false for every child of the hidden
    // frame.
    return (GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string TextOf(HWND w)
{
    // The buffer has one character more than the text, because GetWindowText writes a terminator;
    // the resize afterwards takes it off again.
    int n = GetWindowTextLengthA(w);
    std::string s((size_t)n + 1, '\0');
    GetWindowTextA(w, s.data(), n + 1);
    s.resize((size_t)n);
    return s;
}

TEST(ComposeText, LineBreaksInRecipientFieldsSeparateAddresses)
{
    // A line break together with the blanks and the comma around it becomes a single ", ",
    // whichever side the comma stands on. Breaks at the start or the end vanish, and text without
    // breaks passes unchanged.
    const struct {
        const char* field;
        const char* sent;
    } cases[] = {
        {"a@x.org\r\nb@y.org", "a@x.org, b@y.org"},
        {"a@x.org,\r\nb@y.org", "a@x.org, b@y.org"},
        {"a@x.org\r\n, b@y.org", "a@x.org, b@y.org"},
        {"a@x.org  \n\t b@y.org\rc@z.org", "a@x.org, b@y.org, c@z.org"},
        {"\r\n\r\na@x.org\r\n\r\n", "a@x.org"},
        {"Ann Lee <a@x.org>, b@y.org", "Ann Lee <a@x.org>, b@y.org"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailFieldAddresses(c.field), c.sent) << c.field;
    // CR CR LF is the soft break that an edit control puts in where it only wraps a line. It has
    // to become a plain CR LF, or the stray CR would go out with the message.
    EXPECT_EQ(MailHardenSoftBreaks("one two\r\r\nthree\r\nfour\r\r\n"), "one two\r\nthree\r\nfour\r\n");
    // The length is passed because the text holds a zero byte: 10 characters, of which a string
    // function would see 8. The zero becomes a blank, since an edit control would end its text
    // there, and a lone CR or LF becomes CR LF.
    EXPECT_EQ(MailTextForEdit("a\nb\r\nc\rd\0e", 10), std::string("a\r\nb\r\nc\r\nd e"));
}

// A received message as the reader fills its record.
struct Source {
    // Every string is duplicated, since the destructor hands the record to MailMsgFree. Two Source
    // objects must not share a record; a test that gives the record away has to empty msg first.
    Source(const char* from, const char* replyTo, const char* to, const char* cc, const char* subject,
           const std::string& body)
    {
        MailMsgInit(&msg);
        msg.from = from ? MailStrDup(from) : nullptr;
        msg.replyTo = replyTo ? MailStrDup(replyTo) : nullptr;
        msg.to = to ? MailStrDup(to) : nullptr;
        msg.cc = cc ? MailStrDup(cc) : nullptr;
        msg.subject = subject ? MailStrDup(subject) : nullptr;
        // An empty body adds no text at all, so the record keeps the state MailMsgInit gave it.
        if (!body.empty())
            MailMsgAppendText(&msg, body.c_str(), 0);
        std::string header = std::string("From: ") + (from ? from : "") + "\r\nSubject: " + (subject ? subject : "");
        // The header is a movable global block with its terminator. It holds just the From and
        // Subject lines, and these are the lines that a quoted reply shows above the text.
        msg.header = GlobalAlloc(GMEM_MOVEABLE, header.size() + 1);
        std::memcpy(GlobalLock(msg.header), header.c_str(), header.size() + 1);
        GlobalUnlock(msg.header);
    }
    ~Source() { MailMsgFree(&msg); }
    MAILMSG msg{};
};

class ComposeWindow : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string nls = qortest::ProgramDir() + "english\\QORMAILR.NLS";
        // Loaded as data only: the tests take menus and other resources from it, and none of its
        // code runs.
        module = LoadLibraryExA(nls.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        qortest::FunnelLog quiet;
        encloswn = LoadLibraryA("ENCLOSWN.DLL");
        WNDCLASSA wc{};
        // Class of the window that stands in for the mailbox. DefMDIChildProcA makes it a proper
        // MDI child, so that it can be activated like the real one.
        wc.lpfnWndProc = DefMDIChildProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "compose test mailbox";
        RegisterClassA(&wc);
    }
    void SetUp() override
    {
        ASSERT_NE(module, nullptr);
        ASSERT_NE(encloswn, nullptr);
        // Message boxes are recorded and answered with Yes instead of being shown. A test that
        // wants No sets funnel->answer and puts it back itself.
        funnel = std::make_unique<qortest::FunnelRecorder>(IDYES);
        MailState_reset();
        g_mail.instance = GetModuleHandleA(nullptr);
        g_app.module = module;
        g_app.editInstance = g_mail.instance;
        // Static, so that the hooks are still there when the test runs after SetUp has returned;
        // TearDown takes them out with MailUi_set.
        static MailUiHooks hooks;
        MailWireProgram(&hooks);
        MailDialogHooks dialogs = MailDialogs();
        // Only the file dialog is replaced, so that commands which ask for a file get chosenPath
        // without opening a window. It must be set in the copy before MailDialogs_set is called.
        dialogs.FileDialog = FileDialog;
        MailDialogs_set(&dialogs);
        ASSERT_TRUE(MailRegisterClasses());
        const LPCSTR icons[7] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION,
                                 IDI_ASTERISK,    IDI_WINLOGO, IDI_SHIELD};
        for (int i = 0; i < 7; ++i)
            g_app.listIcons[i] = LoadIconA(nullptr, icons[i]);
        // A plain STATIC window without WS_VISIBLE, so nothing appears on the screen. It carries
        // the program's real menu, whose items the activation test inspects.
        g_mail.frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 700,
                                       nullptr, LoadMenuA(module, MAKEINTRESOURCEA(IDM_MAINMENU)), g_mail.instance,
                                       nullptr);
        CLIENTCREATESTRUCT client{};
        client.idFirstChild = MAIL_FIRSTCHILD;
        g_app.mdiClient = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900,
                                          700, g_mail.frame, nullptr, g_mail.instance, &client);
        ASSERT_NE(g_app.mdiClient, nullptr);
        // The store is named after the running test, so tests do not find each other's messages.
        dir = FreshStore(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(StoreCreateDefault(g_mail.directory), STORE_OK);
        chosenPath.clear();
    }
    void TearDown() override
    {
        // Destroying the frame takes the MDI client and all its children along. This has to come
        // before the classes are unregistered, because Windows refuses that while a window of the
        // class exists.
        if (g_mail.frame)
            DestroyWindow(g_mail.frame);
        g_mail.frame = nullptr;
        g_app.mdiClient = nullptr;
        g_mail.mailbox = nullptr;
        MailUnregisterClasses();
        MailDialogs_set(nullptr);
        if (g_mail.session != -1)
            LOGOFF(g_mail.session, 1);
        // A test may have pointed this at a node on its own stack, which is gone by now, so it is
        // cleared before the folder data is freed.
        g_mail.current.node = nullptr;
        MailFreeFolderData();
        // The next tests find BINTXT as the program starts: not loaded.
        if (g_app.bintxt)
            FreeLibrary(g_app.bintxt);
        g_app.bintxt = nullptr;
        MailUi_set(nullptr);
        MailState_reset();
        // The list box holds pointers into items, so they are cleared only after the windows are
        // gone. The recorder goes last, so that a box raised while cleaning up is still caught.
        items.clear();
        funnel.reset();
    }
    // An empty chosenPath acts as Cancel. Otherwise the path is copied with its terminator into
    // the caller's buffer, cut to nMaxFile if need be.
    static BOOL FileDialog(OPENFILENAMEA* ofn, int)
    {
        if (chosenPath.empty())
            return FALSE;
        lstrcpynA(ofn->lpstrFile, chosenPath.c_str(), (int)ofn->nMaxFile);
        return TRUE;
    }

    HWND Open(int method = COMPOSE_NEW, MAILMSG* msg = nullptr)
    {
        return MailOpenCompose(g_mail.frame, IDS_NEWMESSAGE, method, msg);
    }
    static HWND Header(HWND w) { return (HWND)GetWindowLongPtrA(w, COMPOSE_HEADER * sizeof(LONG_PTR)); }
    // The four address and subject fields are children of the header window, whose handle is kept
    // in the compose window's extra bytes. The body is a direct child, which is why it is looked
    // up differently.
    static HWND Field(HWND w, int id) { return id == IDC_COMPOSE_BODY ? GetDlgItem(w, id) : GetDlgItem(Header(w), id); }
    static HWND Bar(HWND w) { return GetDlgItem(w, COMPOSE_ID_TOOLBAR); }
    // Gives null when the toolbar has no such button, and IsWindowEnabled then reports false. A
    // check that a button is enabled thus also proves that it exists.
    static HWND Button(HWND w, UINT command)
    {
        auto* entries = (ToolbarButtonEntry*)GetWindowLongPtrA(Bar(w), TBSLOT_ENTRIES * sizeof(LONG_PTR));
        int i = ToolbarFindButton(Bar(w), command);
        return entries && i >= 0 ? entries[i].button : nullptr;
    }
    static bool Shown(HWND w, UINT command) { return (ToolbarGetButtonState(Bar(w), command) & TBE_SHOWN) != 0; }
    // The attachment panel is made on first use, so this is null until a command has shown the
    // panel or added a file.
    static HWND AttachWin(HWND w)
    {
        HWND panel = GetDlgItem(w, COMPOSE_ID_ATTACH);
        return panel ? GetDlgItem(panel, IDC_COMPOSE_ATTACHWIN) : nullptr;
    }
    static void Command(HWND w, int id) { SendMessageA(w, WM_COMMAND, id, 0); }
    // Runs the messages waiting in the queue until it is empty. Command needs no pumping, since
    // SendMessage returns only when the window has handled it.
    static void Pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    static std::vector<HWND> Children(const char* cls)
    {
        std::vector<HWND> out;
        // Walks the direct children of the MDI client from the top of the z-order down, and
        // compares the class name because the client holds windows of several kinds.
        for (HWND c = GetWindow(g_app.mdiClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[32];
            if (GetClassNameA(c, name, sizeof name) && std::strcmp(name, cls) == 0)
                out.push_back(c);
        }
        return out;
    }
    static void Key(HWND edit, UINT vk, bool shift = false)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        // Sets the high bit, which means pressed, in this thread's key table, where GetKeyState
        // looks. Shift is released again below, or the next key would count as shifted too.
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageA(edit, WM_KEYDOWN, vk, 0);
        // A sent WM_KEYDOWN bypasses TranslateMessage, so no WM_CHAR follows by itself. It is sent
        // by hand to the same field, even if the focus has moved, to show that the tab is not
        // typed there.
        if (vk == VK_TAB)
            SendMessageA(edit, WM_CHAR, '\t', 0);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    }
    int BoxesOf(int id) const
    {
        int n = 0;
        // Compares the whole text, so this suits strings without inserts; boxes with a name filled
        // in are compared through MailFormat instead.
        for (const qortest::Box& b : funnel->boxes)
            if (b.text == MailString(id))
                ++n;
        return n;
    }
    std::string Boxes() const
    {
        std::string all;
        for (const qortest::Box& b : funnel->boxes)
            all += b.text + "|" + b.caption + "\n";
        return all;
    }
    // The four fields and the body as a user would leave them.
    void Fill(HWND w, const char* to, const char* subject, const char* cc, const char* bcc, const std::string& body)
    {
        SetWindowTextA(Field(w, IDC_COMPOSE_TO), to);
        SetWindowTextA(Field(w, IDC_COMPOSE_SUBJECT), subject);
        SetWindowTextA(Field(w, IDC_COMPOSE_CC), cc);
        SetWindowTextA(Field(w, IDC_COMPOSE_BCC), bcc);
        SetWindowTextA(Field(w, IDC_COMPOSE_BODY), body.c_str());
    }
    // The list of a folder in a stand-in of the mailbox window, the folder current.
    void OpenFolder(const std::string& base)
    {
        // 13 is a name of 8 and 3 characters with its dot and terminator: "QMOUTBOX.FLD" has 12
        // characters and fills it exactly.
        StoreCopy(g_mail.current.folderFile, 13, (base + ".FLD").c_str());
        StoreCopy(g_mail.current.indexFile, 13, (base + ".HDR").c_str());
        StoreCopy(g_mail.current.messageFile, 13, (base + ".MSG").c_str());
        g_mail.current.index = IndexLoad(g_mail.current.indexFile, g_mail.directory);
        ASSERT_NE(g_mail.current.index, nullptr);
        std::vector<IndexRecord> records = Records(base);
        // The first record describes the index itself and not a message. For the same reason the
        // tests find the first message at Records(...)[1].
        records.erase(records.begin());
        items.assign(records.size(), MailListItem{});
        for (size_t i = 0; i < records.size(); ++i) {
            items[i].number = (uint16_t)records[i].number;
            items[i].offset = records[i].offset;
            items[i].size = (uint32_t)IndexRecordLength(records[i]);
            items[i].icon = g_app.listIcons[1];
            items[i].text = "";
        }
        g_mail.mailbox = MailCreateChild("Mailbox", "compose test mailbox");
        list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED, 0, 0, 400, 300,
                               g_mail.mailbox, (HMENU)IDC_MAILBOX_LIST, g_mail.instance, nullptr);
        // An owner-drawn list without LBS_HASSTRINGS stores the pointer instead of copying text.
        // The items vector is therefore filled completely beforehand and must not grow while the
        // list exists.
        for (MailListItem& item : items)
            SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)&item);
        SendMessageA(list, LB_SETSEL, TRUE, 0);
        // Reply and forward act on the active MDI child, so selecting the message is not enough;
        // its window has to be active as well.
        SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)g_mail.mailbox, 0);
    }

    std::unique_ptr<qortest::FunnelRecorder> funnel;
    static inline HMODULE module, encloswn;
    // Static because the file dialog hook is a plain function without access to the fixture
    // object. SetUp empties it, so a test that chooses no file gets Cancel.
    static inline std::string chosenPath;
    std::string dir;
    std::vector<MailListItem> items;
    HWND list = nullptr;
    // The fixture is constructed anew for each test, so each starts with these three settings,
    // whatever the test before wrote to the same keys. A different value has to be written before
    // the window opens if it matters on opening.
    IniKey placement{"MAIL", "compose_window", ""};
    IniKey column{"MAIL", "send_column", "80"};
    IniKey autoAttach{"MAIL", "auto_attach", ""};
};

TEST_F(ComposeWindow, EachReplyMethodFillsItsFields)
{
    Source src("alice@example.org", nullptr, "bob@example.org", "carol@example.org", "Lunch", "See you at noon\r\n");
    const struct {
        int method;
        const char* to;
        const char* cc;
        const char* subject;
        bool included;
    } cases[] = {
        {COMPOSE_NEW, "", "", "", false},
        {COMPOSE_REPLY, "alice@example.org", "", "Re: Lunch", false},
        {COMPOSE_REPLY_ALL, "alice@example.org, bob@example.org", "carol@example.org", "Re: Lunch", false},
        {COMPOSE_REPLY_QUOTE, "alice@example.org", "", "Re: Lunch", true},
        {COMPOSE_REPLY_ALL_QUOTE, "alice@example.org, bob@example.org", "carol@example.org", "Re: Lunch", true},
        {COMPOSE_FORWARD, "", "", "Lunch", true},
    };
    for (const auto& c : cases) {
        HWND w = Open(c.method, &src.msg);
        ASSERT_NE(w, nullptr) << c.method;
        EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_TO)), c.to) << c.method;
        EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_CC)), c.cc) << c.method;
        EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_SUBJECT)), c.subject) << c.method;
        std::string body = TextOf(Field(w, IDC_COMPOSE_BODY));
        if (c.included)
            EXPECT_EQ(body, "\r\n<---- Begin Included Message ---->\r\nFrom: alice@example.org\r\nSubject: Lunch\r\n\r\n"
                            "See you at noon\r\n\r\n<---- End Included Message ---->\r\n")
                << c.method;
        else
            EXPECT_EQ(body, "") << c.method;
        // With To filled the body has the focus and Send is enabled; else To has it.
        bool to = *c.to != 0;
        EXPECT_EQ(GetFocus(), Field(w, to ? IDC_COMPOSE_BODY : IDC_COMPOSE_TO)) << c.method;
        EXPECT_EQ(IsWindowEnabled(Button(w, IDM_COMPOSE_SEND)) != 0, to) << c.method;
        // Destroys the child directly, while WM_CLOSE would first ask whether to discard the
        // message.
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)w, 0);
    }
    // Typing a To enables Send.
    HWND w = Open();
    SetWindowTextA(Field(w, IDC_COMPOSE_TO), "x@example.org");
    Pump();
    EXPECT_TRUE(IsWindowEnabled(Button(w, IDM_COMPOSE_SEND)));
    SetWindowTextA(Field(w, IDC_COMPOSE_TO), "");
    Pump();
    EXPECT_FALSE(IsWindowEnabled(Button(w, IDM_COMPOSE_SEND)));
}

TEST_F(ComposeWindow, TabAndTheArrowsMoveBetweenTheFields)
{
    HWND w = Open();
    const struct {
        int from;
        UINT key;
        bool shift;
        int to;
    } cases[] = {
        {IDC_COMPOSE_TO, VK_TAB, false, IDC_COMPOSE_SUBJECT},
        {IDC_COMPOSE_SUBJECT, VK_TAB, false, IDC_COMPOSE_CC},
        {IDC_COMPOSE_CC, VK_TAB, true, IDC_COMPOSE_SUBJECT},
        {IDC_COMPOSE_CC, VK_DOWN, false, IDC_COMPOSE_BCC},
        {IDC_COMPOSE_BCC, VK_DOWN, false, IDC_COMPOSE_BODY},
        {IDC_COMPOSE_BCC, VK_UP, false, IDC_COMPOSE_CC},
        {IDC_COMPOSE_TO, VK_UP, false, IDC_COMPOSE_TO},
        {IDC_COMPOSE_BODY, VK_UP, false, IDC_COMPOSE_BCC},
    };
    for (const auto& c : cases) {
        SetFocus(Field(w, c.from));
        Key(Field(w, c.from), c.key, c.shift);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.to) << c.from << " key " << c.key << (c.shift ? " shifted" : "");
    }
    // The Tab character itself goes nowhere; Up below the body's first line stays in the body.
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_TO)), "");
    HWND body = Field(w, IDC_COMPOSE_BODY);
    SetWindowTextA(body, "one\r\ntwo");
    SetFocus(body);
    // Position 6 lies in the second line: "one" with its line end takes 0 to 4, and "two" starts
    // at 5.
    SendMessageA(body, EM_SETSEL, 6, 6);
    Key(body, VK_UP);
    EXPECT_EQ(GetFocus(), body);
    // With the header hidden, Up on the first line stays too.
    Command(w, IDM_COMPOSE_HIDEHEADER);
    SetFocus(body);
    // Here the caret is at the very start, where Up would lead to Bcc if the header were shown.
    SendMessageA(body, EM_SETSEL, 0, 0);
    Key(body, VK_UP);
    EXPECT_EQ(GetFocus(), body);
}

TEST_F(ComposeWindow, TheToolbarPairsShowAndHideTheHeaderAndThePanel)
{
    HWND w = Open();
    RECT bar, body, header;
    GetWindowRect(Bar(w), &bar);
    GetWindowRect(Header(w), &header);
    GetWindowRect(Field(w, IDC_COMPOSE_BODY), &body);
    EXPECT_TRUE(Shown(w, IDM_COMPOSE_HIDEHEADER));
    EXPECT_FALSE(Shown(w, IDM_COMPOSE_HEADER));
    EXPECT_TRUE(Shown(w, IDM_COMPOSE_ATTACHMENTS));
    EXPECT_FALSE(Shown(w, IDM_COMPOSE_HIDEFILES));
    EXPECT_EQ(body.top, header.bottom);
    // The header overlaps the toolbar by one pixel row. Without the header the body starts exactly
    // at the toolbar's bottom edge, with no overlap.
    EXPECT_EQ(header.top, bar.bottom - 1);

    Command(w, IDM_COMPOSE_HIDEHEADER);
    EXPECT_FALSE(Visible(Header(w)));
    EXPECT_TRUE(Shown(w, IDM_COMPOSE_HEADER));
    GetWindowRect(Field(w, IDC_COMPOSE_BODY), &body);
    EXPECT_EQ(body.top, bar.bottom);
    Command(w, IDM_COMPOSE_HEADER);
    EXPECT_TRUE(Visible(Header(w)));

    EXPECT_EQ(GetDlgItem(w, COMPOSE_ID_ATTACH), nullptr);
    Command(w, IDM_COMPOSE_ATTACHMENTS);
    HWND panel = GetDlgItem(w, COMPOSE_ID_ATTACH);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(Visible(panel));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(panel, IDM_COMPOSE_REMOVEFILE)));
    RECT client, pr;
    GetClientRect(w, &client);
    // Converts both corners to screen coordinates in one call, the system that GetWindowRect uses,
    // so that the edges can be compared.
    MapWindowPoints(w, nullptr, (POINT*)&client, 2);
    GetWindowRect(panel, &pr);
    GetWindowRect(Field(w, IDC_COMPOSE_BODY), &body);
    EXPECT_EQ(pr.bottom, client.bottom);
    EXPECT_EQ(body.bottom, pr.top);
    Command(w, IDM_COMPOSE_HIDEFILES);
    EXPECT_FALSE(Visible(panel));
    EXPECT_TRUE(Shown(w, IDM_COMPOSE_ATTACHMENTS));
}

TEST_F(ComposeWindow, InsertedAndAutoAttachedFilesUnder32000Bytes)
{
    std::string files = qortest::FreshDir("compose-files");
    Put(files + "small.txt", "line one\nline two\n");
    // The limit lies between these two files: 32000 bytes are refused and 31999 still go in.
    Put(files + "big.txt", std::string(32000, 'x'));
    Put(files + "edge.txt", std::string(31999, 'y'));
    Put(files + "empty.txt", "");

    HWND w = Open();
    HWND body = Field(w, IDC_COMPOSE_BODY);
    SetWindowTextA(body, "Dear Ann,");
    // Selects " Ann,", characters 4 to 8. The inserted file replaces the selection, so "Dear" is
    // followed directly by "line one", and the file's bare LFs arrive as CR LF.
    SendMessageA(body, EM_SETSEL, 4, 9);
    chosenPath = files + "small.txt";
    Command(w, IDM_COMPOSE_INSERTFILE);
    EXPECT_EQ(TextOf(body), "Dearline one\r\nline two\r\n");
    EXPECT_EQ(GetFocus(), body);
    for (const char* name : {"big.txt", "empty.txt", "missing.txt"}) {
        chosenPath = files + name;
        Command(w, IDM_COMPOSE_INSERTFILE);
        EXPECT_EQ(TextOf(body), "Dearline one\r\nline two\r\n") << name;
    }
    // Three files were tried but only two raise a box: the empty one inserts nothing and says
    // nothing.
    ASSERT_EQ(funnel->boxes.size(), 2u) << Boxes();
    EXPECT_EQ(funnel->boxes[0].text, MailFormat(IDS_INSERTBIG, (files + "big.txt").c_str()));
    EXPECT_EQ(funnel->boxes[1].text, MailString(IDS_CANTOPEN));
    EXPECT_EQ(funnel->boxes[1].caption, files + "missing.txt");
    SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)w, 0);

    funnel->boxes.clear();
    // The key is read when a window opens, so it is changed between two windows. The file's text
    // goes into the body and not into the attachment list.
    WritePrivateProfileStringA("MAIL", "auto_attach", (files + "big.txt").c_str(), "QORWIN.INI");
    w = Open();
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_BODY)), "");
    ASSERT_EQ(funnel->boxes.size(), 1u) << Boxes();
    EXPECT_EQ(funnel->boxes[0].text, MailFormat(IDS_AUTOATTACHBIG, (files + "big.txt").c_str()));
    SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)w, 0);
    WritePrivateProfileStringA("MAIL", "auto_attach", (files + "edge.txt").c_str(), "QORWIN.INI");
    w = Open();
    // The file's text follows an empty line at the top, where the user can start writing. The
    // count of boxes below stays at one, the box from the large file.
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_BODY)), "\r\n" + std::string(31999, 'y'));
    EXPECT_EQ(funnel->boxes.size(), 1u) << Boxes();
}

TEST_F(ComposeWindow, SentOfflineTheMessageWaitsInTheOutboxWithOneLineFields)
{
    WritePrivateProfileStringA("MAIL", "send_column", "72", "QORWIN.INI");
    HWND w = Open();
    std::string words;
    // Ten words of 6 characters and fifty of 7, blanks included, make 410 in a single line. At 73
    // columns that needs at least 6 lines, which the check of the count relies on.
    for (int i = 0; i < 60; ++i)
        words += "word" + std::to_string(i) + " ";
    // To separates its addresses by a line break alone and Cc by a comma and a break. Both must
    // arrive as one header line with ", " between the addresses.
    Fill(w, "ann@example.org\r\nbob@example.org", "Plans", "carol@example.org,\r\ndan@example.org", "eve@example.org",
         words + "\r\nshort line\r\n");
    Command(w, IDM_COMPOSE_SEND);
    EXPECT_TRUE(Children(MAIL_COMPOSE_CLASS).empty());
    std::vector<std::string> queued = LiveMessages("QMOUTBOX");
    ASSERT_EQ(queued.size(), 1u) << Boxes();
    const std::string& m = queued[0];
    EXPECT_NE(m.find("To: ann@example.org, bob@example.org\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("Cc: carol@example.org, dan@example.org\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("Bcc: eve@example.org\r\n"), std::string::npos) << m;
    EXPECT_EQ(m.find("\r\r\n"), std::string::npos);
    // send_column 72: lines of at most 73 columns, whole words, CR LF each.
    size_t body = m.find("\r\n\r\n") + 4;
    std::string text = m.substr(body);
    size_t start = 0, lines = 0, longest = 0;
    // Measures only lines that are closed by CR LF, without counting those two characters. The
    // lower bound on the longest line shows that lines are filled and not broken much too early.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines)
        longest = std::max(longest, end - start);
    EXPECT_LE(longest, 73u) << text;
    EXPECT_GE(longest, 60u) << text;
    EXPECT_GE(lines, 6u);
    EXPECT_NE(text.find("word59 \r\nshort line\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n') == std::string::npos || text[text.find('\n') - 1] == '\r', true);
    EXPECT_EQ(Records("QMOUTBOX")[1].subject, std::string("Plans"));
}

TEST_F(ComposeWindow, NothingIsSentWhileTheChecksFail)
{
    HWND w = Open();
    // To lacks a closing angle and Cc an opening one, while Bcc is in order. Both bad fields are
    // reported in one go, in the order of the fields, and Bcc raises no box.
    Fill(w, "Ann <ann@example.org", "x", "c@example.org>", "ok <b@example.org>", "text");
    Command(w, IDM_COMPOSE_SEND);
    ASSERT_EQ(funnel->boxes.size(), 2u) << Boxes();
    EXPECT_EQ(funnel->boxes[0].text, MailFormat(IDS_UNBALANCED, "To: "));
    EXPECT_EQ(funnel->boxes[1].text, MailFormat(IDS_UNBALANCED, "Cc: "));
    EXPECT_EQ(funnel->boxes[0].type & MB_ICONMASK, (UINT)MB_ICONSTOP);
    // An empty message asks first; No keeps the window.
    funnel->boxes.clear();
    funnel->answer = IDNO;
    Fill(w, "ann@example.org", "x", "", "", "");
    Command(w, IDM_COMPOSE_SEND);
    EXPECT_EQ(BoxesOf(IDS_SENDEMPTY), 1);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(LiveMessages("QMOUTBOX").empty());
    // An empty To does nothing at all.
    funnel->boxes.clear();
    // This stops before the other checks, so not even a question appears. The window stays and is
    // filled again below.
    Fill(w, "", "x", "", "", "body");
    Command(w, IDM_COMPOSE_SEND);
    EXPECT_TRUE(funnel->boxes.empty());
    // Fields of 32,000 characters go out whole, on one line each.
    funnel->answer = IDYES;
    std::string many;
    // The longest entry has 20 characters: "a", five digits, 12 for the domain part and 2 for the
    // line end. Stopping at 20 below the limit therefore keeps the whole text under 32000.
    while (many.size() < 32000 - 20)
        many += "a" + std::to_string(many.size()) + "@example.org\r\n";
    Fill(w, many.c_str(), "Many", many.c_str(), "", "body");
    Command(w, IDM_COMPOSE_SEND);
    std::vector<std::string> queued = LiveMessages("QMOUTBOX");
    ASSERT_EQ(queued.size(), 1u) << Boxes();
    // Cc has to follow directly after the complete To line, which rules out both a shortened list
    // and a folded header.
    EXPECT_NE(queued[0].find("To: " + MailFieldAddresses(many) + "\r\nCc: "), std::string::npos);
}

TEST_F(ComposeWindow, AFailingStoreKeepsTheWindowAndItsText)
{
    HWND w = Open();
    Fill(w, "ann@example.org", "Kept", "", "", "Every word of this stays.");
    {
        FaultIo faults;
        faults.Arm(FaultIo::DiskFull, 1, true);
        Command(w, IDM_COMPOSE_SEND);
        // Proves that the failure really struck during the send; without it the checks below could
        // pass for some other reason.
        EXPECT_TRUE(faults.fired());
    }
    ASSERT_TRUE(IsWindow(w));
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_BODY)), "Every word of this stays.");
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_TO)), "ann@example.org");
    EXPECT_FALSE(funnel->boxes.empty());
    EXPECT_TRUE(LiveMessages("QMOUTBOX").empty());
    // Once the disk has room again the same window sends.
    Command(w, IDM_COMPOSE_SEND);
    EXPECT_FALSE(IsWindow(w));
    // Exactly one message: the failed attempt left nothing behind that would now appear as a
    // second copy.
    EXPECT_EQ(LiveMessages("QMOUTBOX").size(), 1u);
}

TEST_F(ComposeWindow, ClosingAsksAndTheBusyCounterHoldsIt)
{
    HWND w = Open();
    funnel->answer = IDNO;
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(BoxesOf(IDS_DISCARD), 1);
    // While the counter is not zero, closing is ignored without a question, so the number of boxes
    // stays at 1 and the window lives on.
    g_mail.busy = 1;
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(BoxesOf(IDS_DISCARD), 1);
    g_mail.busy = 0;
    funnel->answer = IDYES;
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(ComposeWindow, FindSearchesTheFocusedFieldFromTheSelection)
{
    HWND w = Open();
    HWND body = Field(w, IDC_COMPOSE_BODY);
    SetWindowTextA(body, "abc Abc abc");
    SetFocus(body);
    SendMessageA(body, EM_SETSEL, 0, 0);
    // Each search returns the position found and selects the match, and the next one goes on
    // behind it. The first finds 0, the second passes "Abc" at 4 and finds 8, the third finds
    // nothing.
    EXPECT_EQ(SendMessageA(w, MCM_FIND, 0, (LPARAM)"abc"), 0);
    EXPECT_EQ(SendMessageA(w, MCM_FIND, 0, (LPARAM)"abc"), 8);
    EXPECT_EQ(SendMessageA(w, MCM_FIND, 0, (LPARAM)"abc"), -1);
    // Both start at a value the control should not return, so a selection start of 0 must come
    // from the control. After a failed search the selection begins at 0, and the next search
    // starts from the top.
    DWORD a = 9, b = 9;
    SendMessageA(body, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    // An empty field answers 0 and not -1, although MailComposeFindText itself gives -1 for empty
    // text. The window treats this case separately.
    SetFocus(Field(w, IDC_COMPOSE_SUBJECT));
    EXPECT_EQ(SendMessageA(w, MCM_FIND, 0, (LPARAM)"abc"), 0);  // empty field
}

TEST_F(ComposeWindow, SentOnlineBlindCopiesStayInTheEnvelopeAndTheFileArrivesWhole)
{
    // The process number goes into the recipients' addresses, so the file read from the server
    // belongs to this run and not to an earlier one.
    std::string tag = std::to_string(GetCurrentProcessId());
    IniKey relay("SMTP", "RelayHost", kRecorder);
    IniKey from("SMTP", "ReturnAddress", "me@example.com");
    IniKey sent("MAIL", "save_to_sent_mail", "1");
    IniKey option("MAIL", "send_option", "0");
    // With this set, sending goes to the mail server at once. The offline tests leave it as
    // MailState_reset made it, and their messages wait in the outbox.
    g_mail.loggedOn = 1;
    std::string files = qortest::FreshDir("compose-online");
    std::string data;
    // 7 shares no factor with 256, so each run of 256 bytes holds every byte value, among them
    // zero, CR and LF. The i / 256 shifts each run by one, so lost or swapped parts would show.
    for (int i = 0; i < 70000; ++i)
        data += (char)(i * 7 + i / 256);
    Put(files + "photo.bin", data);

    HWND w = Open();
    std::string to = "online-" + tag + "@example.com";
    Fill(w, to.c_str(), "With a file", "", ("blind-" + tag + "@example.com").c_str(), "See the file.");
    chosenPath = files + "photo.bin";
    Command(w, IDM_COMPOSE_ADDFILE);
    ASSERT_EQ(SendMessageA(AttachWin(w), ATW_GETCOUNT, 0, 0), 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(GetDlgItem(w, COMPOSE_ID_ATTACH), IDM_COMPOSE_REMOVEFILE)));
    Command(w, IDM_COMPOSE_SEND);
    EXPECT_FALSE(IsWindow(w)) << Boxes();
    std::string got = RecorderFile(to);
    ASSERT_FALSE(got.empty());
    // The blind recipient appears in the envelope but in no header the others could read. The
    // sender's own copy in SENTMAIL, checked below, does keep the Bcc line.
    EXPECT_NE(got.find("RCPT TO:<blind-" + tag + "@example.com>"), std::string::npos) << got.substr(0, 400);
    EXPECT_EQ(got.find("Bcc"), std::string::npos);
    EXPECT_NE(got.find("X-Varo-Attachment: photo.bin"), std::string::npos);
    // The encoded file, decoded by the program's own decoder, is the file.
    std::vector<std::string> saved = LiveMessages("SENTMAIL");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(saved[0].find("Bcc: blind-" + tag + "@example.com"), std::string::npos);
    std::string uu = files + "sent.uue";
    // The match starts with the line end before "begin", and the 2 skips it, so the file written
    // for the decoder starts with the "begin" line itself.
    size_t begin = got.find("\r\nbegin ");
    ASSERT_NE(begin, std::string::npos);
    Put(uu, got.substr(begin + 2));
    HINSTANCE bintxt = nullptr;
    ASSERT_TRUE(AttachLoadLibrary(&bintxt));
    auto decode = (UUDECODEPROC)(void*)GetProcAddress(bintxt, "uudecode");
    // The decoder takes the input file's name in a movable global block, which is unlocked again
    // before the call and freed here afterwards. The path of the decoded file comes back in the
    // plain buffer.
    HGLOBAL name = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 260);
    lstrcpynA((char*)GlobalLock(name), uu.c_str(), 260);
    GlobalUnlock(name);
    char decoded[260] = "";
    ASSERT_EQ(decode(nullptr, name, decoded, 150, 1), 0);
    GlobalFree(name);
    EXPECT_EQ(qortest::ReadFile(decoded), data);
    MailDeleteTemporaryFile(decoded);
    FreeLibrary(bintxt);
    // The encoded temporary file is gone; the user's file stays.
    EXPECT_TRUE(Exists(files + "photo.bin"));

    // A refused recipient keeps the window.
    funnel->boxes.clear();
    w = Open();
    Fill(w, "refused@example.com", "No", "", "", "text");
    Command(w, IDM_COMPOSE_SEND);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_FALSE(funnel->boxes.empty());
}

TEST_F(ComposeWindow, ForwardTakesTheDecodedFilesAndDeletesThemWhenItCloses)
{
    // A message with a file, written by a compose window into the outbox.
    std::string files = qortest::FreshDir("compose-forward");
    // The explicit length covers the 13 characters of the literal. Control bytes, a high byte and
    // a line end show that the file survives being sent and decoded unchanged.
    Put(files + "notes.bin", std::string("\x01\x02 binary \xff\r\n", 13) + std::string(5000, 'q'));
    HWND w = Open();
    Fill(w, "ann@example.org", "Notes", "", "", "Here they are.");
    chosenPath = files + "notes.bin";
    Command(w, IDM_COMPOSE_ADDFILE);
    Command(w, IDM_COMPOSE_SEND);
    ASSERT_EQ(LiveMessages("QMOUTBOX").size(), 1u) << Boxes();

    OpenFolder("QMOUTBOX");
    MailReplyCommand(g_mail.frame, IDM_FORWARD);
    std::vector<HWND> composes = Children(MAIL_COMPOSE_CLASS);
    ASSERT_EQ(composes.size(), 1u) << Boxes();
    w = composes[0];
    char title[64];
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, MailString(IDS_FORWARDTITLE));
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_SUBJECT)), "Notes");
    EXPECT_NE(TextOf(Field(w, IDC_COMPOSE_BODY)).find("Here they are."), std::string::npos);
    ASSERT_EQ(SendMessageA(AttachWin(w), ATW_GETCOUNT, 0, 0), 1);
    // The list is handed over to the caller, who frees it. The path is copied into a string while
    // the block is locked, since it is needed long after that.
    HGLOBAL listed = (HGLOBAL)SendMessageA(AttachWin(w), ATW_GETLIST, 1, 0);
    std::string path = ((ATTACHENTRY*)GlobalLock(listed))[0].path;
    GlobalUnlock(listed);
    AttachFreeList(listed, 1);
    // The record of the command is freed; the window's file lives on.
    EXPECT_EQ(qortest::ReadFile(path), qortest::ReadFile(files + "notes.bin"));
    EXPECT_STREQ(Records("QMOUTBOX")[1].status, "r");
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    // Closing deletes the decoded copy that the forward made; the file the user attached in the
    // first place is not touched.
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(files + "notes.bin"));
}

TEST_F(ComposeWindow, ReplyFromAViewKeepsItAndForwardClosesIt)
{
    // With the confirmation off, the reply command opens the window without asking, by the method
    // in replymethod. Method 3 quotes the original text.
    IniKey confirm("MAIL", "confirm_reply_method", "0");
    IniKey method("MAIL", "replymethod", "3");
    auto* msg = new MAILMSG{};
    Source src("alice@example.org", "list@example.org", "me@example.org", nullptr, "re: plans", "Body text\r\n");
    *msg = src.msg;
    // The strings now belong to the record given to the view. Emptying this one keeps the
    // destructor of src from freeing them a second time.
    src.msg = MAILMSG{};
    MailMsgInit(&src.msg);
    HWND view = MailCreateChild("View", MAIL_VIEW_CLASS);
    ASSERT_NE(view, nullptr);
    SendMessageA(view, MCM_SHOWMESSAGE, 0, (LPARAM)msg);
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)view, 0);

    MailReplyCommand(g_mail.frame, IDM_REPLY);
    std::vector<HWND> composes = Children(MAIL_COMPOSE_CLASS);
    ASSERT_EQ(composes.size(), 1u);
    HWND reply = composes[0];
    // Reply-To wins over From, and the subject stays "re: plans" because it already has the prefix
    // in another case.
    EXPECT_EQ(TextOf(Field(reply, IDC_COMPOSE_TO)), "list@example.org");
    EXPECT_EQ(TextOf(Field(reply, IDC_COMPOSE_SUBJECT)), "re: plans");
    EXPECT_NE(TextOf(Field(reply, IDC_COMPOSE_BODY)).find("Body text"), std::string::npos);
    EXPECT_TRUE(IsWindow(view));
    // Commands reach only a mailbox or a view window.
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)reply, 0);
    MailReplyCommand(g_mail.frame, IDM_FORWARD);
    EXPECT_EQ(Children(MAIL_COMPOSE_CLASS).size(), 1u);

    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)view, 0);
    MailReplyCommand(g_mail.frame, IDM_FORWARD);
    EXPECT_EQ(Children(MAIL_COMPOSE_CLASS).size(), 2u);
    EXPECT_FALSE(IsWindow(view));
}

TEST_F(ComposeWindow, AddressesPickedFromTheBookGoAtTheEndOfTheirField)
{
    std::string book = qortest::FreshDir("compose-book") + "BOOK.TXT";
    Put(book, "Ann Lee:ann@example.org\r\nBob:bob@example.org\r\n");
    IniKey alias("MAIL", "aliasfile", book);
    HWND w = Open();
    // Every entry picked, then OK.
    qortest::DialogAnswerer answer([](HWND d) {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_ADDRBOOK_ALL, BN_CLICKED), (LPARAM)GetDlgItem(d, IDC_ADDRBOOK_ALL));
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d, IDOK));
    });
    SetWindowTextA(Field(w, IDC_COMPOSE_TO), "  \t");
    Command(w, IDM_COMPOSE_TO);
    // The blanks stay where they are but do not count as an address, so no ", " comes before the
    // first name.
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_TO)), "  \tann@example.org, bob@example.org");
    SetWindowTextA(Field(w, IDC_COMPOSE_CC), "carol@example.org");
    Command(w, IDM_COMPOSE_CC);
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_CC)), "carol@example.org, ann@example.org, bob@example.org");
    EXPECT_TRUE(funnel->boxes.empty()) << Boxes();
    // A full field takes nothing; one with room for one entry takes that one.
    std::string full(COMPOSE_FIELD_MAX, 'x');
    SetWindowTextA(Field(w, IDC_COMPOSE_BCC), full.c_str());
    Command(w, IDM_COMPOSE_BCC);
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_BCC)), full);
    EXPECT_EQ(BoxesOf(IDS_FIELDFULL), 1);
    std::string almost(COMPOSE_FIELD_MAX - 20, 'y');
    SetWindowTextA(Field(w, IDC_COMPOSE_BCC), almost.c_str());
    Command(w, IDM_COMPOSE_BCC);
    EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_BCC)), almost + ", ann@example.org");
    EXPECT_EQ(BoxesOf(IDS_ADDRESSROOM), 1);
    // The dialog opened for each of the four commands, even for the field that was already full.
    EXPECT_EQ(answer.seen, 4);
}

TEST_F(ComposeWindow, AReplyToAServerMessageReadsOnlyItsHeaderForMethodsOneAndTwo)
{
    IniKey confirm("MAIL", "confirm_reply_method", "0");
    Seed("composereply", {"From: ann@example.org\nSubject: Server note\n\nThe text on the server.\n"});
    ASSERT_GE(LogOn("composereply"), 0);
    g_mail.listing = ServerListMailbox(g_mail.session, nullptr);
    ASSERT_NE(g_mail.listing, nullptr);
    // Both the node and the name live on this function's stack. The server mailbox's name makes
    // the program treat the current folder as that mailbox; TearDown clears the pointer.
    OLNODE server{};
    std::string name = MailString(IDS_SERVERMAILBOX);
    server.text = name.data();
    g_mail.current.node = &server;
    items.assign(1, MailListItem{});
    items[0].number = 1;
    items[0].icon = g_app.listIcons[1];
    items[0].text = "";
    g_mail.mailbox = MailCreateChild("Mailbox", "compose test mailbox");
    list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED, 0, 0, 400, 300,
                           g_mail.mailbox, (HMENU)IDC_MAILBOX_LIST, g_mail.instance, nullptr);
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)&items[0]);
    SendMessageA(list, LB_SETSEL, TRUE, 0);
    // The first character of a listing row is the message's status mark. It is saved here because
    // replies with method 3 change it.
    char before = StrListGet(g_mail.listing, 0)[0];

    // Method 3 has to come last: it marks the message as read, and after that the unchanged mark
    // could no longer be checked for the others.
    for (const char* method : {"1", "2", "3"}) {
        // The window opened in the round before took the activation, and the reply command looks
        // only at the active child.
        SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)g_mail.mailbox, 0);
        IniKey chosen("MAIL", "replymethod", method);
        MailReplyCommand(g_mail.frame, IDM_REPLY);
        std::vector<HWND> composes = Children(MAIL_COMPOSE_CLASS);
        ASSERT_EQ(composes.size(), 1u) << method << Boxes();
        HWND w = composes[0];
        EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_TO)), "ann@example.org") << method;
        EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_SUBJECT)), "Re: Server note");
        bool whole = *method == '3';
        EXPECT_EQ(TextOf(Field(w, IDC_COMPOSE_BODY)).find("The text on the server.") != std::string::npos, whole);
        // Only a message read whole is marked read.
        EXPECT_EQ(StrListGet(g_mail.listing, 0)[0], whole ? 'r' : before) << method;
        SendMessageA(g_app.mdiClient, WM_MDIDESTROY, (WPARAM)w, 0);
    }
}

TEST_F(ComposeWindow, AReplyToALongMessageKeepsTheLinesThatFit)
{
    std::string text;
    while (text.size() < 40000)
        text += "A line of the long message number " + std::to_string(text.size()) + ".\r\n";
    Source src("ann@example.org", nullptr, nullptr, nullptr, "Long", text);
    // The case needs a record of several blocks, so that the cut is made within a chain and not in
    // a single piece of text.
    ASSERT_GE(src.msg.blockCount, 2);
    HWND w = Open(COMPOSE_REPLY_QUOTE, &src.msg);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(BoxesOf(IDS_INCLUDECUT), 1) << Boxes();
    std::string body = TextOf(Field(w, IDC_COMPOSE_BODY));
    EXPECT_LT(body.size(), (size_t)COMPOSE_INCLUDE_MAX);
    // The end marker has 36 characters, 32 visible and two line ends. It must stand at the very
    // end even though the text before it was cut.
    EXPECT_EQ(body.rfind("\r\n<---- End Included Message ---->\r\n"), body.size() - 36);
    // The first block did not fit whole: the reply keeps its beginning, in whole lines.
    const size_t begin = body.find("A line of");
    ASSERT_NE(begin, std::string::npos);
    // From the first line of the message up to the end marker, without the quoted header. It has
    // to be the exact beginning of the original and stop behind a complete line.
    const std::string kept = body.substr(begin, body.size() - 36 - begin);
    EXPECT_GT(kept.size(), 30000u);
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(kept.substr(kept.size() - 3), ".\r\n");
}

TEST_F(ComposeWindow, SendingOptionsAskForAReceiptAndActivationSetsTheMenus)
{
    IniKey from("SMTP", "ReturnAddress", "me@example.com");
    HWND w = Open();
    int seen = 0;
    // The receipt box must be off at first, since this window's options have not been touched. The
    // answer is kept in the window's own extra bytes, where the check after the dialog reads it.
    qortest::DialogAnswerer answer([&](HWND dialog) {
        ++seen;
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_SENDOPT_RECEIPT), (UINT)BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_SENDOPT_RECEIPT, BST_CHECKED);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    Command(w, IDM_COMPOSE_OPTIONS);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(GetWindowLongPtrA(w, COMPOSE_OPTIONS * sizeof(LONG_PTR)), 1);
    Fill(w, "ann@example.org", "Receipt", "", "", "text");
    Command(w, IDM_COMPOSE_SEND);
    std::vector<std::string> queued = LiveMessages("QMOUTBOX");
    ASSERT_EQ(queued.size(), 1u) << Boxes();
    EXPECT_NE(queued[0].find("Return-Receipt-To: me@example.com\r\n"), std::string::npos) << queued[0];

    // The frame's menu while a compose window is active.
    g_app.accelerators[0] = (HACCEL)(INT_PTR)0x1234;
    w = Open();
    SendMessageA(g_app.mdiClient, WM_MDIACTIVATE, (WPARAM)w, 0);
    HMENU menu = GetMenu(g_mail.frame);
    for (UINT id : {IDM_SAVE, IDM_CUT, IDM_COPYTEXT, IDM_PASTE, IDM_INSERTFILE})
        EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    for (UINT id : {IDM_OPEN, IDM_MOVE, IDM_DELETE, IDM_FORWARD, IDM_REPLY, IDM_PRINT, IDM_NEWFOLDER,
                    IDM_STANDARDCOLUMNS, IDM_SORTREVERSE, IDM_SPLIT, IDM_PREVIOUS, IDM_NEXT})
        EXPECT_TRUE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_EQ(g_app.current, g_app.accelerators[0]);
    g_app.accelerators[0] = nullptr;
    g_app.current = nullptr;
}

} // namespace
