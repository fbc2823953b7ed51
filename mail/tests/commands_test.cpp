// The frame's commands of no single window, run through MailOnCommand on a
// frame with the program's menu and an MDI client: the compose commands
// reach only a compose window, new message opens one, the window commands
// act on the active child, and the waste-basket switch keeps its setting.
#include "colhead.h"
#include "commands.h"
#include "mailapp.h"
#include "maillist.h"
#include "mailres.h"
#include "mailstate.h"
#include "qortest.h"
#include "settingsdlg.h"
#include "toolbar.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kOtherChild[] = "commands test child";

// Each test runs against a fresh frame, menu and MDI client built by SetUp. TearDown destroys the
// windows and puts the stored settings back. Commands are passed straight to MailOnCommand, so no
// message loop runs between a command and the checks on it, except the loop of a dialog the
// command opens.
class MailCommands : public ::testing::Test {
protected:
    // Runs once for the whole suite. The handle is not checked here: if the load fails, module
    // stays null and the first assertion in SetUp stops each test.
    static void SetUpTestSuite()
    {
        std::string nls = qortest::ProgramDir() + "english\\QORMAILR.NLS";
        // Loaded as a data file, the library only supplies menus, strings and dialogs; none of its
        // code is run.
        module = LoadLibraryExA(nls.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        WNDCLASSA wc{};
        // The default MDI child procedure is enough for activating, tiling and closing. It has no
        // handling of its own for the mail commands, so a command posted to such a child can be
        // read back from the queue.
        wc.lpfnWndProc = DefMDIChildProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kOtherChild;
        RegisterClassA(&wc);
    }
    void SetUp() override
    {
        // ASSERT rather than EXPECT: the frame's menu is loaded from this module, and going on
        // without it would only produce follow-up failures.
        ASSERT_NE(module, nullptr);
        funnel = std::make_unique<qortest::FunnelRecorder>();
        // The reset comes before the globals are filled in, so that the instance and module set
        // below are the ones the test runs with.
        MailState_reset();
        g_mail.instance = GetModuleHandleA(nullptr);
        g_app.module = module;
        // Static because MailWireProgram is given its address and the commands run after SetUp has
        // returned; a plain local would be gone by then. TearDown takes the hooks out again with
        // MailUi_set(nullptr).
        static MailUiHooks hooks;
        MailWireProgram(&hooks);
        ASSERT_TRUE(MailRegisterClasses());
        // Values are stored in the order of kKeys, so saved[i] belongs to kKeys[i]; TearDown
        // relies on that. This must happen before any test body writes a setting.
        for (const auto& key : kKeys)
            saved.push_back(MailSetting(key.section, key.key, 300));
        // The frame only needs the menu and to own the client.
        g_mail.frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
                                       nullptr, LoadMenuA(module, MAKEINTRESOURCEA(IDM_MAINMENU)), g_mail.instance,
                                       nullptr);
        // Covers two failures at once: GetMenu gives null both when the window was not created and
        // when the menu could not be loaded.
        ASSERT_NE(GetMenu(g_mail.frame), nullptr);
        CLIENTCREATESTRUCT client{};
        // The MDI client numbers its children from this id upward. Command ids in that range
        // belong to the window list, which MailOnCommand must leave alone.
        client.idFirstChild = MAIL_FIRSTCHILD;
        g_app.mdiClient = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800,
                                          600, g_mail.frame, nullptr, g_mail.instance, &client);
        ASSERT_NE(g_app.mdiClient, nullptr);
    }
    void TearDown() override
    {
        if (g_mail.frame)
            DestroyWindow(g_mail.frame);
        g_mail.frame = nullptr;
        // Unloaded again: a second copy of the library cannot register its class.
        if (colhead)
            FreeLibrary(colhead);
        colhead = nullptr;
        g_app.mdiClient = nullptr;
        if (g_app.toolbar)
            DestroyWindow(g_app.toolbar);
        g_app.toolbar = nullptr;
        g_mail.mailbox = nullptr;
        // Bounded by saved, not by kKeys, because a SetUp that stopped early may have saved
        // nothing. A value that was read as empty goes back as null, the same form the tests use
        // to make a key missing.
        for (size_t i = 0; i < saved.size(); ++i)
            MailWriteSetting(kKeys[i].section, kKeys[i].key, saved[i].empty() ? nullptr : saved[i].c_str());
        MailUnregisterClasses();
        MailUi_set(nullptr);
        MailState_reset();
        funnel.reset();
    }
    // Null when the client has no child, which IsClass accepts and answers with false.
    static HWND Active() { return (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0); }
    static bool IsClass(HWND w, const char* name)
    {
        // GetClassNameA cuts a name to fit, so names compared here must be at most 31 characters
        // long.
        char cls[32];
        return w && GetClassNameA(w, cls, sizeof cls) && std::strcmp(cls, name) == 0;
    }
    // The WM_COMMAND ids waiting in the window's queue, taken out.
    static std::vector<UINT> Posted(HWND w)
    {
        std::vector<UINT> ids;
        MSG msg;
        // The filter takes WM_COMMAND alone and leaves other messages queued. LOWORD drops the
        // notification code in the high word. Since the messages are removed, a call whose result
        // is ignored serves to empty the queue before a check.
        while (PeekMessageA(&msg, w, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            ids.push_back(LOWORD(msg.wParam));
        return ids;
    }

    // Shared by the tests of the suite and loaded once. A test that points g_app.module elsewhere
    // has to put this handle back.
    static inline HMODULE module;
    std::unique_ptr<qortest::FunnelRecorder> funnel;
    // A stand-in for the mailbox window: the folder tree's and the list's
    // places, and the real column header.
    HWND MakeMailbox()
    {
        // The handle is kept in the fixture because TearDown has to unload the library, and may do
        // so only after the header window is gone.
        colhead = LoadLibraryA("COLHEAD.DLL");  // registers the header's class
        EXPECT_NE(colhead, nullptr);
        // Created as a child of the frame, so it needs no cleanup of its own. The controls inside
        // carry the real control ids, which is how they can be found with GetDlgItem.
        HWND box = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 700, 400, g_mail.frame, nullptr,
                                   g_mail.instance, nullptr);
        CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 0, 20, 100, 300, box,
                        (HMENU)(UINT_PTR)IDC_MAILBOX_TREE, g_mail.instance, nullptr);
        CreateWindowExA(0, COLHEAD_CLASS, "", WS_CHILD | WS_VISIBLE, 100, 0, 600, 20, box,
                        (HMENU)(UINT_PTR)IDC_MAILBOX_HEADER, g_mail.instance, nullptr);
        CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL, 100, 20, 600, 300, box,
                        (HMENU)(UINT_PTR)IDC_MAILBOX_LIST, g_mail.instance, nullptr);
        g_mail.mailbox = box;
        // The stored column settings are applied to the header here. A test that wants particular
        // columns or widths must therefore write the settings before it calls MakeMailbox.
        MailSetupColumns(box);
        return box;
    }
    static HWND Header() { return GetDlgItem(g_mail.mailbox, IDC_MAILBOX_HEADER); }
    static bool MenuChecked(UINT id)
    {
        // The id has to exist in the frame's menu: for an unknown id GetMenuState returns -1,
        // which has the check bit set too.
        return (GetMenuState(GetMenu(g_mail.frame), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    static std::string Text(HWND d, int id)
    {
        // Starts out empty, so a dialog without the control yields an empty string. Longer texts
        // are cut at 299 characters.
        char text[300] = "";
        GetDlgItemTextA(d, id, text, sizeof text);
        return text;
    }
    static bool Check(HWND d, int id) { return SendDlgItemMessageA(d, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != 0; }

    // The keys the commands write, put back afterwards: the settings file is shared.
    struct Key {
        const char* section;
        const char* key;
    };
    // A test that writes a further key must add it here, or its value stays behind in the shared
    // settings file after the run.
    static constexpr Key kKeys[] = {
        {"MAIL", "Empty_Waste_Basket"}, {"MAIL", "confirm_delete"}, {"MAIL", "confirm_reply_method"},
        {"MAIL", "replymethod"},        {"MAIL", "host"},           {"MAIL", "user"},
        {"MAIL", "inbox"},              {"MAIL", "send_option"},    {"SMTP", "ReturnAddress"},
        {"CONSOLE", "EmailAddress"},    {"MAIL", "save_to_sent_mail"}, {"MAIL", "send_column"},
        {"MAIL", "auto_attach"},        {"MAIL", "savedir"},        {"CONSOLE", "DataDirectory"},
        {"MAIL", "check_minute"},       {"MAIL", "maillist_detail"}, {"MAIL", "view_header_option"},
        {"MAIL", "view_header"},        {"MAIL", "toolbar"},        {"MAIL", "statusbar"},
        {"MAIL", "ListSender"},         {"MAIL", "ListDate"},       {"MAIL", "ListSize"},
        {"MAIL", "ListSubject"},
    };
    std::vector<std::string> saved;
    // Stays null in tests that never call MakeMailbox; TearDown then has nothing to unload.
    HMODULE colhead = nullptr;
};

TEST_F(MailCommands, ComposeCommandsReachOnlyTheActiveComposeWindow)
{
    // True means that the command was handled, not that it had an effect. The effect is checked
    // separately, here by looking at the new active child.
    ASSERT_TRUE(MailOnCommand(g_mail.frame, IDM_NEW));
    HWND compose = Active();
    ASSERT_TRUE(IsClass(compose, MAIL_COMPOSE_CLASS));
    char title[64] = "";
    GetWindowTextA(compose, title, sizeof title);
    EXPECT_STREQ(title, MailString(IDS_NEWMESSAGE));

    // What the frame hands on, and as which command.
    const struct {
        // The ids are passed on unchanged except in the last row: IDM_INSERTFILE of the main menu
        // reaches the compose window as IDM_COMPOSE_INSERTFILE.
        UINT command, posted;
    } cases[] = {
        {IDM_COMPOSE_SEND, IDM_COMPOSE_SEND},       {IDM_COMPOSE_HEADER, IDM_COMPOSE_HEADER},
        {IDM_COMPOSE_ATTACHMENTS, IDM_COMPOSE_ATTACHMENTS}, {IDM_COMPOSE_OPTIONS, IDM_COMPOSE_OPTIONS},
        {IDM_COMPOSE_TO, IDM_COMPOSE_TO},           {IDM_COMPOSE_CC, IDM_COMPOSE_CC},
        {IDM_COMPOSE_BCC, IDM_COMPOSE_BCC},         {IDM_COMPOSE_ADDFILE, IDM_COMPOSE_ADDFILE},
        {IDM_COMPOSE_REMOVEFILE, IDM_COMPOSE_REMOVEFILE}, {IDM_INSERTFILE, IDM_COMPOSE_INSERTFILE},
    };
    // Drops whatever was posted while the window opened, so that the first case sees only its own
    // command.
    Posted(compose);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(MailOnCommand(g_mail.frame, c.command));
        // Comparing the whole list also catches a command that is posted twice or together with
        // another one.
        EXPECT_EQ(Posted(compose), std::vector<UINT>{c.posted});
    }

    // Another child in front: the same commands are swallowed, not passed on.
    HWND other = MailCreateChild("other", kOtherChild);
    // A newly created child becomes the active one. The compose window still exists behind it, so
    // the loop below shows that the active child decides and not the mere presence of a compose
    // window.
    ASSERT_EQ(Active(), other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Still true: the command counts as handled although nobody receives it.
        EXPECT_TRUE(MailOnCommand(g_mail.frame, c.command));
        EXPECT_TRUE(Posted(compose).empty());
        EXPECT_TRUE(Posted(other).empty());
    }
    EXPECT_TRUE(funnel->boxes.empty());
}

TEST_F(MailCommands, WindowCommandsActOnTheActiveChildAndTheWasteSwitchIsKept)
{
    HWND first = MailCreateChild("first", kOtherChild);
    HWND second = MailCreateChild("second", kOtherChild);
    ASSERT_EQ(Active(), second);
    // For tiling and cascading only the handling is checked, not the resulting positions. The two
    // children must survive both, as the close below expects the second to be still active.
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_TILE));
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CASCADE));
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CLOSECHILD));
    // The child is gone as soon as the command returns, so the close is not merely posted. The
    // client then activates the remaining child.
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(Active(), first);
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CLOSECHILD));
    EXPECT_FALSE(IsWindow(first));
    // With no child left the command is a no-op, not a fault.
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CLOSECHILD));

    HMENU menu = GetMenu(g_mail.frame);
    // The expected values below start from a cleared check mark. The stored setting is
    // deliberately not needed as a starting point: the first command must give "1" whatever was
    // stored before.
    CheckMenuItem(menu, IDM_EMPTYWASTE, MF_BYCOMMAND | MF_UNCHECKED);
    for (const char* expected : {"1", "0", "1"}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_EMPTYWASTE));
        EXPECT_EQ(MailSetting("MAIL", "Empty_Waste_Basket", 8), expected);
        // The menu and the stored key must agree after each switch: "1" goes with a check mark,
        // "0" without one.
        bool checked = (GetMenuState(menu, IDM_EMPTYWASTE, MF_BYCOMMAND) & MF_CHECKED) != 0;
        EXPECT_EQ(checked, std::strcmp(expected, "1") == 0);
    }
}

TEST_F(MailCommands, TheConfirmationSettingsAreWrittenOnOkOnly)
{
    // Null takes the key out, so one setting starts missing and the other starts as an explicit
    // "0". This covers the default and a stored value in one run.
    MailWriteSetting("MAIL", "confirm_delete", nullptr);
    MailWriteSetting("MAIL", "confirm_reply_method", "0");
    // Both start as the opposite of what is expected, so the checks fail if the dialog is never
    // met.
    bool initialDelete = false, initialReply = true;
    int answer = IDOK;
    // The callback captures by reference, so changing answer between the two runs changes the
    // button that is pressed. The check marks are read before the clicks alter them.
    qortest::DialogAnswerer answerer([&](HWND d) {
        initialDelete = SendDlgItemMessageA(d, IDC_CONFIRM_DELETE, BM_GETCHECK, 0, 0) == BST_CHECKED;
        initialReply = SendDlgItemMessageA(d, IDC_CONFIRM_REPLY, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendDlgItemMessageA(d, IDC_CONFIRM_DELETE, BM_CLICK, 0, 0);
        SendDlgItemMessageA(d, IDC_CONFIRM_REPLY, BM_CLICK, 0, 0);
        // Posted, not sent, so that the dialog closes only after the callback has returned.
        PostMessageA(d, WM_COMMAND, answer, 0);
    });
    // Cancel comes first, while the settings are still as prepared. The clicks are made in this
    // run too, so unchanged keys prove that Cancel discards them.
    answer = IDCANCEL;
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CONFIRMATIONS));
    ASSERT_EQ(answerer.seen, 1);
    EXPECT_TRUE(initialDelete);  // missing key: ask
    EXPECT_FALSE(initialReply);
    EXPECT_EQ(MailSetting("MAIL", "confirm_delete", 8), "");
    EXPECT_EQ(MailSetting("MAIL", "confirm_reply_method", 8), "0");

    answer = IDOK;
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CONFIRMATIONS));
    ASSERT_EQ(answerer.seen, 2);
    // The deletion check started set because its key was missing, and one click cleared it, giving
    // "0". The reply check went the other way, from "0" to "1".
    EXPECT_EQ(MailSetting("MAIL", "confirm_delete", 8), "0");
    EXPECT_EQ(MailSetting("MAIL", "confirm_reply_method", 8), "1");
}

TEST_F(MailCommands, TheReplyMethodStartsAtTheStoredOneAndOkKeepsTheChoice)
{
    // The stored method, the option checked at the start, the option
    // clicked (0: none), the button, the result and the stored method after.
    const struct {
        // Methods 1 to 4 belong to the options 10401 to 10404, so a stored "3" checks 10403 and a
        // click on 10404 returns 4. The second row shows that OK writes the default even if
        // nothing was clicked. The last row shows that Cancel returns 0 and keeps the stored
        // method.
        const char* stored;
        int initial, click, button, result;
        const char* after;
    } cases[] = {
        {"3", 10403, 0, IDOK, 3, "3"},
        {nullptr, 10401, 0, IDOK, 1, "1"},
        {"7", 10401, 10404, IDOK, 4, "4"},  // out of range falls back to method 1
        {"-2", 10401, 10402, IDOK, 2, "2"},
        {"4", 10404, 10401, IDCANCEL, 0, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        MailWriteSetting("MAIL", "replymethod", c.stored);
        int initial = 0;
        // Created anew in each round, so seen counts one case only and must be exactly 1.
        qortest::DialogAnswerer answerer([&](HWND d) {
            for (int id = IDC_REPLY_FIRST; id <= IDC_REPLY_LAST; ++id)
                if (SendDlgItemMessageA(d, id, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    initial = initial ? -1 : id;  // two checked: a fault
            if (c.click)
                SendDlgItemMessageA(d, c.click, BM_CLICK, 0, 0);
            PostMessageA(d, WM_COMMAND, c.button, 0);
        });
        // Called directly because the chosen method is its return value; MailOnCommand would only
        // report that the command was handled.
        EXPECT_EQ(MailReplyMethodDialog(g_mail.frame), c.result);
        EXPECT_EQ(answerer.seen, 1);
        EXPECT_EQ(initial, c.initial);
        EXPECT_EQ(MailSetting("MAIL", "replymethod", 8), c.after);
    }
}

TEST_F(MailCommands, LogOnSettingsShowTheStoredServerAndUserAndKeepTheEditsOnOk)
{
    MailWriteSetting("MAIL", "host", "pop.example.org");
    MailWriteSetting("MAIL", "user", "dora");
    std::string shownHost, shownUser;
    int answer = IDCANCEL;
    qortest::DialogAnswerer answerer([&](HWND d) {
        // The fields are read before they are overwritten, so each opening records what the dialog
        // itself filled in.
        char text[128] = "";
        GetDlgItemTextA(d, IDC_LOGINSET_HOST, text, sizeof text);
        shownHost = text;
        GetDlgItemTextA(d, IDC_LOGINSET_USER, text, sizeof text);
        shownUser = text;
        SetDlgItemTextA(d, IDC_LOGINSET_HOST, "mail.example.net");
        // Longer than the 32 characters a user name may have.
        SetDlgItemTextA(d, IDC_LOGINSET_USER, std::string(40, 'u').c_str());
        PostMessageA(d, WM_COMMAND, answer, 0);
    });
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_LOGONSETTINGS));
    ASSERT_EQ(answerer.seen, 1);
    EXPECT_EQ(shownHost, "pop.example.org");
    EXPECT_EQ(shownUser, "dora");
    EXPECT_EQ(MailSetting("MAIL", "host", 81), "pop.example.org");
    EXPECT_EQ(MailSetting("MAIL", "user", 33), "dora");

    answer = IDOK;
    // The callback types the same edits as in the cancelled run; only the button differs.
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_LOGONSETTINGS));
    EXPECT_EQ(MailSetting("MAIL", "host", 81), "mail.example.net");
    // Read with more room than the 33 used above, so that a stored name of more than 32 characters
    // would show up. Of the 40 typed characters, 32 remain.
    EXPECT_EQ(MailSetting("MAIL", "user", 64), std::string(32, 'u'));
}

TEST_F(MailCommands, PreferencesShowTheStoredKeysAndOkWritesEachControlsKey)
{
    // The values are picked so that fallbacks and limits show. ReturnAddress and savedir are
    // missing and have to be filled from the CONSOLE section, and the wrap column of 5000 is above
    // the maximum of 1000.
    MailWriteSetting("MAIL", "inbox", "1");
    MailWriteSetting("MAIL", "send_option", "1");
    MailWriteSetting("SMTP", "ReturnAddress", nullptr);
    MailWriteSetting("CONSOLE", "EmailAddress", "me@example.org");
    MailWriteSetting("MAIL", "save_to_sent_mail", "0");
    MailWriteSetting("MAIL", "send_column", "5000");
    MailWriteSetting("MAIL", "auto_attach", "C:\\sig.txt");
    MailWriteSetting("MAIL", "savedir", nullptr);
    MailWriteSetting("CONSOLE", "DataDirectory", "C:\\data");
    MailWriteSetting("MAIL", "check_minute", "10");

    // What each control shows at the start.
    const struct {
        int control;
        std::string shown;
    } shown[] = {
        {IDC_PREF_INBOXMODE, MailString(IDS_INBOXSERVER)},
        {IDC_PREF_RETURNADDRESS, "me@example.org"},  // the console's address when SMTP has none
        {IDC_PREF_SENDCOLUMN, "1000"},               // clamped
        {IDC_PREF_AUTOATTACH, "C:\\sig.txt"},
        {IDC_PREF_SAVEDIR, "C:\\data"},              // the data directory when savedir is empty
        {IDC_PREF_CHECKMINUTE, "10"},
    };
    // Control, what is typed into it (null: a click), and the key it lands in.
    const struct {
        // The rows are applied from top to bottom. Choosing the relay first is what enables the
        // return address field that the next row fills in; sending by the relay is stored as "0",
        // by the server as "1".
        int control;
        const char* typed;
        const char* section;
        const char* key;
        const char* stored;
    } edits[] = {
        {IDC_PREF_VIARELAY, nullptr, "MAIL", "send_option", "0"},
        {IDC_PREF_RETURNADDRESS, "from@example.org", "SMTP", "ReturnAddress", "from@example.org"},
        {IDC_PREF_SAVESENT, nullptr, "MAIL", "save_to_sent_mail", "1"},
        {IDC_PREF_SENDCOLUMN, "72", "MAIL", "send_column", "72"},
        {IDC_PREF_AUTOATTACH, "C:\\other.txt", "MAIL", "auto_attach", "C:\\other.txt"},
        {IDC_PREF_SAVEDIR, "C:\\saved", "MAIL", "savedir", "C:\\saved"},
        {IDC_PREF_CHECKMINUTE, "5x", "MAIL", "check_minute", "5"},
    };
    // What the check interval becomes when its field loses the focus.
    const struct {
        // The leading digits count and the rest is dropped, so "5x" becomes 5. Text without a
        // leading number and negative values become 0.
        const char* typed;
        const char* after;
    } minutes[] = {{"5x", "5"}, {"-5", "0"}, {"x1", "0"}, {"", "0"}, {"15", "15"}};
    // Problems seen inside the callback are collected and compared after the dialog has closed. A
    // failed ASSERT in the callback would leave it before IDOK is posted, and the dialog would
    // stay open.
    std::vector<std::string> failures;
    qortest::DialogAnswerer answerer([&](HWND d) {
        for (const auto& c : shown)
            if (Text(d, c.control) != c.shown)
                failures.push_back(std::to_string(c.control) + " shows " + Text(d, c.control));
        // With send_option "1" the server option must be the one checked. The stored "0" for
        // save_to_sent_mail leaves its box clear, so the single click further down turns it on.
        if (!Check(d, IDC_PREF_VIASERVER) || Check(d, IDC_PREF_VIARELAY) || Check(d, IDC_PREF_SAVESENT))
            failures.push_back("send option or sent-mail check");
        // The field and its label are enabled only while the relay is chosen, though the address
        // is shown in either case.
        if (Enabled(d, IDC_PREF_RETURNADDRESS) || Enabled(d, IDC_PREF_RETURNLABEL))
            failures.push_back("return address enabled without the relay");
        HWND minute = GetDlgItem(d, IDC_PREF_CHECKMINUTE);
        for (const auto& m : minutes) {
            SetWindowTextA(minute, m.typed);
            // The notification is sent by hand, so the correction is tested without moving the
            // real focus. SendMessage returns after the dialog has handled it, and the field can
            // be read at once.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_PREF_CHECKMINUTE, EN_KILLFOCUS), (LPARAM)minute);
            if (Text(d, IDC_PREF_CHECKMINUTE) != m.after)
                failures.push_back(std::string(m.typed) + " became " + Text(d, IDC_PREF_CHECKMINUTE));
        }
        // The interval is set to "5x" once more here without a focus notification from the test.
        // OK therefore has to store "5" even if the field was not tidied up first.
        for (const auto& e : edits) {
            if (e.typed)
                SetDlgItemTextA(d, e.control, e.typed);
            else
                SendDlgItemMessageA(d, e.control, BM_CLICK, 0, 0);
        }
        // Checked after the edits, when the click on the relay option has taken effect.
        if (!Enabled(d, IDC_PREF_RETURNADDRESS) || !Enabled(d, IDC_PREF_RETURNLABEL))
            failures.push_back("return address disabled with the relay");
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_PREFERENCES));
    ASSERT_EQ(answerer.seen, 1);
    EXPECT_EQ(failures, std::vector<std::string>{});
    for (const auto& e : edits) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(MailSetting(e.section, e.key, 300), e.stored);
    }
    // The inbox setting has its own dialog, so OK in the preferences leaves the stored "1" as it
    // was.
    EXPECT_EQ(MailSetting("MAIL", "inbox", 8), "1");
    EXPECT_TRUE(funnel->boxes.empty());
}

TEST_F(MailCommands, PreferencesRefuseAWrapColumnOutOfRangeAndKeepTheDialog)
{
    // 80 is the value a refused entry must fall back to. It is written again after each case, as
    // an accepted one has replaced it.
    MailWriteSetting("MAIL", "send_column", "80");
    MailWriteSetting("MAIL", "send_option", "1");
    // What is typed and what is stored (null: refused).
    const struct {
        // The allowed range is 32 to 1000 inclusive: 31 and 1001 lie just outside and both limits
        // are accepted. What is stored is the number and not the typed text, so "0072" ends up as
        // "72".
        const char* column;
        const char* stored;
    } cases[] = {{"31", nullptr}, {"1001", nullptr}, {"abc", nullptr}, {"", nullptr}, {"-40", nullptr},
                 {"1000", "1000"}, {"32", "32"}, {"0072", "72"}};
    for (const auto& c : cases) {
        const char* column = c.column;
        SCOPED_TRACE(column);
        bool valid = c.stored != nullptr;
        // The recorder lives for the whole test, so boxes from the previous case have to be
        // cleared before this one is counted.
        funnel->boxes.clear();
        std::string after;
        bool focused = false;
        qortest::DialogAnswerer answerer([&](HWND d) {
            SetDlgItemTextA(d, IDC_PREF_SENDCOLUMN, column);
            // Sent rather than posted: when it returns, the entry has been refused or accepted and
            // the field can be inspected in the same callback. After a refusal the dialog is still
            // open and the Cancel below closes it. After an acceptance it has already ended with
            // 1, and the Cancel no longer changes the result.
            SendMessageA(d, WM_COMMAND, IDOK, 0);
            after = Text(d, IDC_PREF_SENDCOLUMN);
            focused = GetFocus() == GetDlgItem(d, IDC_PREF_SENDCOLUMN);
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        int result = MailPreferencesDialog(g_mail.frame);
        if (valid) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(funnel->boxes.empty());
            EXPECT_EQ(MailSetting("MAIL", "send_column", 8), c.stored);
        } else {
            EXPECT_EQ(result, 0);  // the Cancel after the refusal
            ASSERT_EQ(funnel->boxes.size(), 1u);
            // One box is expected, and its text must name both limits, 32 and 1000.
            EXPECT_EQ(funnel->boxes[0].text, MailFormat(IDS_BADWRAPCOLUMN, 32, 1000));
            EXPECT_EQ(funnel->boxes[0].type & MB_ICONMASK, (UINT)MB_ICONINFORMATION);
            // The field shows the stored value again and has the focus, ready for a new entry.
            EXPECT_EQ(after, "80");
            EXPECT_TRUE(focused);
        }
        MailWriteSetting("MAIL", "send_column", "80");
    }
}

TEST_F(MailCommands, TheInboxChoiceIsWrittenAtOnceAndCancelKeepsWhatThePreferencesShow)
{
    MailWriteSetting("MAIL", "inbox", "1");
    std::vector<std::string> seen;  // what 14010 shows after each inbox choice
    bool serverChecked = false;
    std::string downloadText, serverText;
    int inboxAnswer = IDOK;
    int preferencesAnswer = IDCANCEL;
    // One callback serves two dialogs, because the preferences open the inbox chooser from within.
    // The chooser is recognised by its download option, and the callback returns early for it.
    qortest::DialogAnswerer answerer([&](HWND d) {
        if (GetDlgItem(d, IDC_INBOX_DOWNLOAD)) {
            if (inboxAnswer == IDOK)  // the first time, with inbox 1 stored
                serverChecked = Check(d, IDC_INBOX_SERVER) && !Check(d, IDC_INBOX_DOWNLOAD);
            downloadText = Text(d, IDC_INBOX_DOWNLOADTEXT);
            serverText = Text(d, IDC_INBOX_SERVERTEXT);
            SendDlgItemMessageA(d, IDC_INBOX_DOWNLOAD, BM_CLICK, 0, 0);
            // Can only turn the flag back to false, so it stays true only if the start and the
            // later clicks were all right.
            if (!Check(d, IDC_INBOX_DOWNLOAD) || Check(d, IDC_INBOX_SERVER))
                serverChecked = false;  // a click must move the one check
            PostMessageA(d, WM_COMMAND, inboxAnswer, 0);
            return;
        }
        // The chooser is opened twice from the same preferences dialog, first confirmed and then
        // cancelled.
        for (int answer : {IDOK, IDCANCEL}) {
            inboxAnswer = answer;
            // SendMessage does not return until the chooser has been opened, answered through the
            // callback above and closed. The text read next is therefore the one after the choice.
            SendMessageA(d, WM_COMMAND, IDC_PREF_INBOX, 0);
            seen.push_back(Text(d, IDC_PREF_INBOXMODE));
        }
        PostMessageA(d, WM_COMMAND, preferencesAnswer, 0);
    });
    EXPECT_EQ(MailPreferencesDialog(g_mail.frame), 0);
    EXPECT_TRUE(serverChecked);
    // The second entry equals the first, as the cancelled chooser must not alter what the
    // preferences show.
    EXPECT_EQ(seen, (std::vector<std::string>{MailString(IDS_INBOXDOWNLOAD), MailString(IDS_INBOXDOWNLOAD)}));
    EXPECT_EQ(MailSetting("MAIL", "inbox", 8), "0");  // kept although the preferences were cancelled
    EXPECT_FALSE(downloadText.empty());
    EXPECT_FALSE(serverText.empty());
    EXPECT_NE(downloadText, serverText);

    // And back to the server: the other option gives up its check.
    qortest::DialogAnswerer server([](HWND d) {
        SendDlgItemMessageA(d, IDC_INBOX_SERVER, BM_CLICK, 0, 0);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    // The earlier answerer is still in scope, so this counts on the newest one answering. The
    // result is the chosen mode, 1 for the server, and equals the stored value.
    EXPECT_EQ(MailChooseInboxDialog(g_mail.frame), 1);
    EXPECT_EQ(MailSetting("MAIL", "inbox", 8), "1");

    // The chooser alone: Cancel gives -1 and writes nothing.
    qortest::DialogAnswerer cancel([](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    MailWriteSetting("MAIL", "inbox", "1");
    EXPECT_EQ(MailChooseInboxDialog(g_mail.frame), -1);
    EXPECT_EQ(MailSetting("MAIL", "inbox", 8), "1");
}

TEST_F(MailCommands, ThePreferencesRestartOrStopTheNewMailTimer)
{
    // Stored minutes, logged on, timer running before, timer running after.
    const struct {
        const char* minutes;
        // The rows cover stopping a running timer, leaving a stopped one alone, treating a
        // negative interval as none, starting, keeping a running timer, and not starting one while
        // logged off.
        int loggedOn, before, after;
    } cases[] = {
        {"0", 1, 1, 0}, {"0", 1, 0, 0}, {"-3", 1, 1, 0}, {"3", 1, 0, 1}, {"3", 1, 1, 1}, {"3", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.minutes) + " logged on " + std::to_string(c.loggedOn));
        g_mail.loggedOn = c.loggedOn;
        g_mail.timerRunning = c.before;
        // 7 is a marker: a freshly started timer must set the counter to 1, which could not be
        // told apart if it already stood there.
        g_mail.minuteCounter = 7;
        qortest::DialogAnswerer answerer([&](HWND d) {
            SetDlgItemTextA(d, IDC_PREF_CHECKMINUTE, c.minutes);
            PostMessageA(d, WM_COMMAND, IDOK, 0);
        });
        EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_PREFERENCES));
        EXPECT_EQ(g_mail.timerRunning, c.after);
        // The interval is taken over even when no timer may run, as in the logged-off row, where
        // it becomes 3.
        EXPECT_EQ(g_mail.checkInterval, std::max(0, std::atoi(c.minutes)));
        if (!c.before && c.after) {
            EXPECT_EQ(g_mail.minuteCounter, 1);
        }
        // Ends a timer this case may have started, so that it cannot run on into the next one.
        MailStopCheckTimer();
    }
    g_mail.loggedOn = 0;
}

TEST_F(MailCommands, ListColumnCommandsSaveTheWidthsAndShowTheChosenColumns)
{
    // The first digit stands for column 1, the date, and the second for column 2, the size, so
    // "01" hides the date and shows the size. Written before MakeMailbox, which applies it.
    MailWriteSetting("MAIL", "maillist_detail", "01");
    MailWriteSetting("MAIL", "ListSender", "200");
    MakeMailbox();
    HWND header = Header();
    ASSERT_NE(header, nullptr);
    // Compared with greater than zero, so that a negative answer does not count as visible.
    auto visible = [&](int column) { return SendMessageA(header, CHM_GETVISIBLE, column, 0) > 0; };
    ASSERT_FALSE(visible(1));
    ASSERT_TRUE(visible(2));

    // Standard: every column back, the widths kept first.
    SendMessageA(header, CHM_SETWIDTH, 0, 123);
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_STANDARDCOLUMNS));
    EXPECT_EQ(MailSetting("MAIL", "maillist_detail", 8), "11");
    // The width of 123 was set only in the header, so finding it in the settings proves that the
    // command saved it.
    EXPECT_EQ(MailSetting("MAIL", "ListSender", 8), "123");
    EXPECT_TRUE(visible(1) && visible(2));
    EXPECT_TRUE(MenuChecked(IDM_STANDARDCOLUMNS));
    EXPECT_FALSE(MenuChecked(IDM_CUSTOMCOLUMNS));
    // Already standard: nothing is saved again.
    SendMessageA(header, CHM_SETWIDTH, 0, 150);
    // The width was changed to 150 beforehand. The stored 123 must remain, which shows that the
    // command did nothing this time.
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_STANDARDCOLUMNS));
    EXPECT_EQ(MailSetting("MAIL", "ListSender", 8), "123");

    // Custom: the dialog's two checks, each a column of the header.
    const struct {
        // The last row has one digit only: the missing second digit counts as a shown column. Size
        // therefore starts checked, and the click on the date turns "0" into "11".
        const char* stored;
        bool date, size;     // checked at the start
        int click;           // 0: none
        int button;
        const char* after;
    } cases[] = {
        {"11", true, true, IDC_LIST_SIZE, IDOK, "10"},
        {"10", true, false, IDC_LIST_DATE, IDOK, "00"},
        {"00", false, false, IDC_LIST_SIZE, IDCANCEL, "00"},
        {"0", false, true, IDC_LIST_DATE, IDOK, "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        MailWriteSetting("MAIL", "maillist_detail", c.stored);
        // Cleared in each round, so a check mark found afterwards was set by this very command.
        // After Cancel it must still be clear.
        CheckMenuItem(GetMenu(g_mail.frame), IDM_CUSTOMCOLUMNS, MF_BYCOMMAND | MF_UNCHECKED);
        SendMessageA(header, CHM_SETWIDTH, 0, 140);
        bool date = false, size = false;
        qortest::DialogAnswerer answerer([&](HWND d) {
            date = Check(d, IDC_LIST_DATE);
            size = Check(d, IDC_LIST_SIZE);
            SendDlgItemMessageA(d, c.click, BM_CLICK, 0, 0);
            PostMessageA(d, WM_COMMAND, c.button, 0);
        });
        EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CUSTOMCOLUMNS));
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(MailSetting("MAIL", "maillist_detail", 8), c.after);
        EXPECT_EQ(MailSetting("MAIL", "ListSender", 8), "140");  // saved before the dialog, also on Cancel
        if (c.button == IDOK) {
            // The header has to follow the digits just written: the first controls column 1 and
            // the second column 2.
            EXPECT_EQ(visible(1), c.after[0] == '1');
            EXPECT_EQ(visible(2), c.after[1] == '1');
        }
        EXPECT_EQ(MenuChecked(IDM_CUSTOMCOLUMNS), c.button == IDOK);
        // Moves the stored width away from 140, so that the next round finds 140 only if the width
        // was saved again.
        MailWriteSetting("MAIL", "ListSender", "200");
    }
}

TEST_F(MailCommands, TheHeaderLinesDialogReadsTheStoredChoiceAndWritesTheSelection)
{
    // The stored option and names, the option checked, the names selected.
    const struct {
        // "All" is recognised by its first three letters in any case, and a missing option counts
        // as none. "Selection" without names also falls back to none, while an unknown word with
        // names counts as a selection. Blanks and tabs around names are dropped, empty entries
        // skipped, and names that are not in the list are not selected.
        const char* option;
        const char* names;
        int checked;
        std::vector<std::string> selected;
    } cases[] = {
        {"All", "From,To,", IDC_HEADERS_ALL, {"From", "To"}},
        {"aLL of them", "", IDC_HEADERS_ALL, {}},
        {"None", "Date,", IDC_HEADERS_NONE, {"Date"}},
        {nullptr, "Date,", IDC_HEADERS_NONE, {"Date"}},
        {"Selection", " From,\tSubject,,Nonexistent,", IDC_HEADERS_SELECTION, {"Subject", "From"}},
        {"Selection", "", IDC_HEADERS_NONE, {}},
        {"Whatever", "Date", IDC_HEADERS_SELECTION, {"Date"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "(none)");
        MailWriteSetting("MAIL", "view_header_option", c.option);
        MailWriteSetting("MAIL", "view_header", c.names);
        int checked = 0;
        std::vector<std::string> selected;
        bool listEnabled = false;
        qortest::DialogAnswerer answerer([&](HWND d) {
            // The three option ids follow one another. A result of -1 would mean that more than
            // one option was checked.
            for (int id = IDC_HEADERS_ALL; id <= IDC_HEADERS_SELECTION; ++id)
                if (Check(d, id))
                    checked = checked ? -1 : id;
            HWND list = GetDlgItem(d, IDC_HEADERS_LIST);
            int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
            for (int i = 0; i < count; ++i)
                if (SendMessageA(list, LB_GETSEL, i, 0) > 0) {
                    char name[64] = "";
                    SendMessageA(list, LB_GETTEXT, i, (LPARAM)name);
                    selected.push_back(name);
                }
            listEnabled = IsWindowEnabled(list) != 0;
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_VIEWHEADERS));
        ASSERT_EQ(answerer.seen, 1);
        EXPECT_EQ(checked, c.checked);
        std::vector<std::string> want = c.selected;
        // Both sides are sorted because only the set of selected names matters here, not the order
        // of the list box.
        std::sort(want.begin(), want.end());
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, want);
        // The names stay selected under the other options too, but the list can be used only with
        // the selection option.
        EXPECT_EQ(listEnabled, c.checked == IDC_HEADERS_SELECTION);
    }

    // Selection with nothing chosen greys OK; choosing enables it; OK writes
    // the option and every selected name followed by ",".
    MailWriteSetting("MAIL", "view_header_option", "All");
    MailWriteSetting("MAIL", "view_header", "");
    bool okBefore = true, okAfter = false;
    qortest::DialogAnswerer answerer([&](HWND d) {
        SendDlgItemMessageA(d, IDC_HEADERS_SELECTION, BM_CLICK, 0, 0);
        okBefore = Enabled(d, IDOK);
        SendMessageA(d, WM_COMMAND, IDOK, 0);  // Enter on a greyed OK does nothing
        HWND list = GetDlgItem(d, IDC_HEADERS_LIST);
        for (const char* name : {"Subject", "From"}) {
            // Starting at -1 searches the list from its first entry, and the exact search keeps a
            // name from matching a longer one that begins with it.
            LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
            SendMessageA(list, LB_SETSEL, TRUE, at);
        }
        // Selecting by LB_SETSEL raises no notification, unlike a click of the user. Without this
        // message the dialog would not learn that OK may be enabled.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_HEADERS_LIST, LBN_SELCHANGE), (LPARAM)list);
        okAfter = Enabled(d, IDOK);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(MailViewHeaderDialog(g_mail.frame), 1);
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(okAfter);
    EXPECT_EQ(MailSetting("MAIL", "view_header_option", 16), "Selection");
    // "Subject" was selected first, yet "From" is written first: the names follow the order of the
    // list, not that of the choosing.
    EXPECT_EQ(MailSetting("MAIL", "view_header", 64), "From,Subject,");
    EXPECT_TRUE(funnel->boxes.empty());  // no view window open: nothing asked

    // With a view window open the new lines are offered to it at once.
    HWND view = MailCreateChild("view", MAIL_VIEW_CLASS);
    ASSERT_NE(view, nullptr);
    qortest::DialogAnswerer ok([](HWND d) { PostMessageA(d, WM_COMMAND, IDOK, 0); });
    // The stored choice is a valid selection by now, so OK can be pressed straight away. Each
    // answer to the question must leave the dialog's result at 1 and the busy mark back at 0.
    for (int answer : {IDNO, IDYES}) {
        funnel->answer = answer;
        funnel->boxes.clear();
        EXPECT_EQ(MailViewHeaderDialog(g_mail.frame), 1);
        ASSERT_EQ(funnel->boxes.size(), 1u);
        EXPECT_EQ(funnel->boxes[0].text, MailString(IDS_RELOADHEADERS));
        EXPECT_EQ(funnel->boxes[0].type & (MB_TYPEMASK | MB_ICONMASK), (UINT)(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(g_mail.busy, 0);
    }
}

TEST_F(MailCommands, TheHeaderLinesDialogEndsAtOnceWithoutItsListOfNames)
{
    MailWriteSetting("MAIL", "view_header_option", "None");
    // Should the dialog open against expectation, this closes it, so the test fails on the count
    // instead of hanging.
    qortest::DialogAnswerer answerer([](HWND d) { PostMessageA(d, WM_COMMAND, IDOK, 0); });
    // The test program has no list resource of its own.
    g_app.module = GetModuleHandleA(nullptr);
    int result = MailViewHeaderDialog(g_mail.frame);
    // Put back before the checks, so that the proper module is in place again whatever they find.
    g_app.module = module;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(answerer.seen, 0);
    EXPECT_EQ(MailSetting("MAIL", "view_header_option", 16), "None");
}

TEST_F(MailCommands, StoredHeaderNamesAreCutAndCounted)
{
    std::string many;
    // Makes N0 to N19. The first 16 are kept, so N15 is the last one.
    for (int i = 0; i < 20; ++i)
        many += "N" + std::to_string(i) + ",";
    MailHeaderChoice choice = MailParseHeaderChoice("Selection", many);
    EXPECT_EQ(choice.names.size(), 16u);
    EXPECT_EQ(choice.names.back(), "N15");
    // A name keeps 23 characters at most. The 30 typed here are cut to that, and the name after
    // the comma is still read correctly.
    choice = MailParseHeaderChoice("Selection", std::string(30, 'x') + ",To");
    ASSERT_EQ(choice.names.size(), 2u);
    EXPECT_EQ(choice.names[0], std::string(23, 'x'));
    // "al" is too short to count as "all", and since a name is given it is taken as a selection.
    EXPECT_EQ(MailParseHeaderChoice("al", "To,").mode, MAIL_HEADERS_SELECTION);

    // An empty name ends the list, so the text after the double zero is not read even though it
    // lies within the given size.
    const char data[] = "From\0To\0\0Ignored\0";
    EXPECT_EQ(MailResourceNames(data, sizeof data), (std::vector<std::string>{"From", "To"}));
    const char unended[] = {'F', 'r', 'o', 'm', '\0', 'T', 'o'};  // no end mark: bounded by the size
    EXPECT_EQ(MailResourceNames(unended, sizeof unended), (std::vector<std::string>{"From", "To"}));
}

TEST_F(MailCommands, ToolbarStyleRecreatesTheToolbarInTheChosenStyle)
{
    HWND frame = g_mail.frame;
    g_app.toolbarStyle = 0;
    // The toolbar starts hidden and disabled, with its menu item cleared. The shown, enabled and
    // checked state found later must therefore come from the style command.
    g_app.toolbar = MailCreateToolbar(module, frame, 0, IDC_TOOLBAR, SW_HIDE);
    ASSERT_NE(g_app.toolbar, nullptr);
    EnableWindow(g_app.toolbar, FALSE);
    CheckMenuItem(GetMenu(frame), IDM_TOOLBAR, MF_BYCOMMAND | MF_UNCHECKED);
    MailWriteSetting("MAIL", "toolbar", "0");
    g_mail.loggedOn = 1;
    // The style offered, the one picked (-1: Cancel), the key after.
    const struct {
        // The key holds the style plus one, so style 2 is stored as "3" and style 1 as "2".
        // Confirming the style already in use leaves the "0" alone. The last row depends on the
        // one before it, which has left style 2 in place.
        int offered, picked;
        const char* key;
    } cases[] = {{0, -1, "0"}, {0, 0, "0"}, {0, 2, "3"}, {2, 1, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        HWND before = g_app.toolbar;
        int offered = -1;
        qortest::DialogAnswerer answerer([&](HWND d) {
            // The three style options have the ids 110 to 112, in the order of the styles.
            for (int i = 0; i < 3; ++i)
                if (Check(d, 110 + i))
                    offered = i;
            if (c.picked >= 0) {
                SendDlgItemMessageA(d, 110 + c.picked, BM_CLICK, 0, 0);
                PostMessageA(d, WM_COMMAND, IDOK, 0);
            } else {
                PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
            }
        });
        EXPECT_TRUE(MailOnCommand(frame, IDM_TOOLBARSTYLE));
        ASSERT_EQ(answerer.seen, 1);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(MailSetting("MAIL", "toolbar", 8), c.key);
        // Only a different style confirmed with OK replaces the window. In the other cases the
        // handle must stay the same, and the remaining checks are skipped.
        bool changed = c.picked >= 0 && c.picked != c.offered;
        EXPECT_EQ(g_app.toolbar != before, changed);
        if (!changed)
            continue;
        EXPECT_FALSE(IsWindow(before));
        // The new window has to take over the control id, or the frame could no longer find its
        // toolbar by it.
        EXPECT_EQ(GetDlgItem(frame, IDC_TOOLBAR), g_app.toolbar);
        EXPECT_EQ(g_app.toolbarStyle, c.picked);
        // IsWindowVisible also depends on the parent, so under a hidden frame it says nothing
        // about the toolbar itself.
        EXPECT_TRUE(IsWindowVisible(g_app.toolbar) || !IsWindowVisible(frame));
        EXPECT_TRUE(IsWindowEnabled(g_app.toolbar));
        EXPECT_TRUE(MenuChecked(IDM_TOOLBAR));
        // Logged on: the disconnect button shows, the connect button not.
        EXPECT_TRUE(ToolbarGetButtonState(g_app.toolbar, IDM_DISCONNECTBUTTON) & TBE_SHOWN);
        EXPECT_FALSE(ToolbarGetButtonState(g_app.toolbar, IDM_CONNECTBUTTON) & TBE_SHOWN);
    }
    g_mail.loggedOn = 0;
}

TEST_F(MailCommands, NoCommandRunsWhileTheFrameIsBusy)
{
    CheckMenuItem(GetMenu(g_mail.frame), IDM_EMPTYWASTE, MF_BYCOMMAND | MF_UNCHECKED);
    MailWriteSetting("MAIL", "Empty_Waste_Basket", "0");
    g_mail.busy = 1;
    // The window procedure is called directly, because the frame here is a plain static control
    // that would not pass the message on. The same call is repeated with busy cleared, to show
    // that the mark alone held it back.
    MAILFRAMEWNDPROC(g_mail.frame, WM_COMMAND, IDM_EMPTYWASTE, 0);
    EXPECT_EQ(MailSetting("MAIL", "Empty_Waste_Basket", 8), "0");
    EXPECT_FALSE(MenuChecked(IDM_EMPTYWASTE));
    g_mail.busy = 0;
    MAILFRAMEWNDPROC(g_mail.frame, WM_COMMAND, IDM_EMPTYWASTE, 0);
    EXPECT_EQ(MailSetting("MAIL", "Empty_Waste_Basket", 8), "1");
}

TEST_F(MailCommands, EveryCommandOfTheFrameReachesItsActionAndHasItsHelpText)
{
    HWND frame = g_mail.frame;
    HWND mailbox = MakeMailbox();
    HWND tree = GetDlgItem(mailbox, IDC_MAILBOX_TREE), list = GetDlgItem(mailbox, IDC_MAILBOX_LIST);
    HWND edit = CreateWindowExA(0, "EDIT", "clip", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame, nullptr,
                                g_mail.instance, nullptr);
    HWND child = MailCreateChild("other", kOtherChild), second = nullptr;
    ShowWindow(frame, SW_SHOWNOACTIVATE);
    // The dialogs met, by a control only each has; each is cancelled.
    std::vector<std::string> dialogs;
    // Records which dialog was opened and cancels it, so a command under test never waits for
    // input. A dialog with none of the known controls is recorded as "other" and fails the
    // comparison.
    qortest::DialogAnswerer answerer([&](HWND d) {
        const struct {
            int control;
            const char* name;
        } known[] = {{IDC_FIND_TEXT, "find"}, {IDC_LOGINSET_USER, "logon"}, {IDC_PREF_SENDCOLUMN, "preferences"},
                     {IDC_HEADERS_LIST, "headers"}, {IDC_CONFIRM_DELETE, "confirmations"}, {110, "style"},
                     {120, "about"}, {IDC_LIST_DATE, "columns"}, {IDC_ADDRBOOK_LIST, "address book"}};
        std::string name = "other";
        for (const auto& k : known)
            if (GetDlgItem(d, k.control))
                name = k.name;
        // Having the control is not enough for the about box; its picture must have been loaded as
        // well.
        if (name == "about" && !SendDlgItemMessageA(d, 120, STM_GETIMAGE, IMAGE_BITMAP, 0))
            name = "about without its bitmap";
        dialogs.push_back(name);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    // Builds a check that is run later, after the command. The name is captured by value because
    // the parameter is gone by then, while dialogs is captured by reference so that the list is
    // read at that time.
    auto dialog = [&](const char* name) {
        return [&, name] { return dialogs.size() == 1 && dialogs[0] == name; };
    };
    // For commands that only post another command to the frame. The message is taken out of the
    // queue, so it cannot be mistaken for the result of a later case.
    auto posted = [&](UINT id) {
        return [&, id] {
            MSG msg;
            return PeekMessageA(&msg, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE) && LOWORD(msg.wParam) == id;
        };
    };
    // Compared with "not 0" instead of "1", because the toolbar key holds a style number when the
    // toolbar is shown.
    auto menuToggled = [&](UINT id, const char* key) {
        return [&, id, key] { return MenuChecked(id) && MailSetting("MAIL", key, 8) != "0"; };
    };
    // Emptied first, so that "clip" can only have got there through the copy command.
    OpenClipboard(frame);
    EmptyClipboard();
    CloseClipboard();
    auto clipboard = [] {
        std::string text;
        if (OpenClipboard(nullptr)) {
            // The handle belongs to the clipboard, so the text is copied into a string before the
            // clipboard is closed.
            if (HANDLE h = GetClipboardData(CF_TEXT))
                text = (const char*)GlobalLock(h), GlobalUnlock(h);
            CloseClipboard();
        }
        return text;
    };
    // Id, the help string, what to set up before (may be empty) and the effect.
    const struct {
        UINT id;
        int help;
        std::function<void()> before;
        std::function<bool()> effect;
    } cases[] = {
        {IDM_EXIT, IDS_HELP_EXIT, {}, [&] {
             MSG msg;
             // The close is posted to the frame and removed here. Left in the queue, it could be
             // delivered by the message loop of a later dialog and destroy the frame in the middle
             // of the run.
             return PeekMessageA(&msg, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
         }},
        {IDM_SWITCHFOCUS, 0, [&] { SetFocus(list); }, [&] { return GetFocus() == tree; }},
        {IDM_CONTEXTDELETE, 0, [&] { SetFocus(list); }, posted(IDM_DELETE)},
        {IDM_CONTEXTOPEN, 0, [&] { SetFocus(list); }, posted(IDM_OPEN)},
        {IDM_COPYTEXT, IDS_HELP_COPYTEXT, [&] { SetFocus(edit); SendMessageA(edit, EM_SETSEL, 0, -1); },
         [&] { return clipboard() == "clip"; }},
        {IDM_CUT, IDS_HELP_CUT, [&] { SetFocus(edit); SendMessageA(edit, EM_SETSEL, 0, -1); },
         [&] { return GetWindowTextLengthA(edit) == 0; }},
        {IDM_PASTE, IDS_HELP_PASTE, [&] { SetFocus(edit); }, [&] { return GetWindowTextLengthA(edit) == 4; }},
        {IDM_FIND, IDS_HELP_FIND, {}, dialog("find")},
        {IDM_FINDNEXT, IDS_HELP_FINDNEXT, {}, dialog("find")},  // the find text is still empty
        {IDM_STANDARDCOLUMNS, IDS_HELP_STANDARDCOLS, {}, [&] { return MenuChecked(IDM_STANDARDCOLUMNS); }},
        {IDM_CUSTOMCOLUMNS, IDS_HELP_CUSTOMCOLS, {}, dialog("columns")},
        {IDM_TOOLBAR, IDS_HELP_TOOLBAR, {}, menuToggled(IDM_TOOLBAR, "toolbar")},
        {IDM_STATUSBAR, IDS_HELP_STATUSBAR, {}, menuToggled(IDM_STATUSBAR, "statusbar")},
        {IDM_CHECKMAIL, IDS_HELP_CHECKMAIL, [] { g_mail.minuteCounter = 7; }, [] { return g_mail.minuteCounter == 1; }},
        {IDM_LOGONSETTINGS, IDS_HELP_LOGONSETTINGS, {}, dialog("logon")},
        {IDM_PREFERENCES, IDS_HELP_PREFERENCES, {}, dialog("preferences")},
        {IDM_VIEWHEADERS, IDS_HELP_VIEWHEADERS, {}, dialog("headers")},
        {IDM_CONFIRMATIONS, IDS_HELP_CONFIRMATIONS, {}, dialog("confirmations")},
        {IDM_TOOLBARSTYLE, IDS_HELP_TOOLBARSTYLE, {}, dialog("style")},
        {IDM_EMPTYWASTE, IDS_HELP_EMPTYWASTE, {}, menuToggled(IDM_EMPTYWASTE, "Empty_Waste_Basket")},
        {IDM_HELPINDEX, IDS_HELP_INDEX, {}, [&] { return funnel->helpFiles.size() == 1; }},
        {IDM_ABOUT, IDS_HELP_ABOUT, {}, dialog("about")},
        {IDM_ADDRESSBOOK, 0, {},
         [&] { return std::find(dialogs.begin(), dialogs.end(), "address book") != dialogs.end(); }},
        {IDM_CLOSECHILD, 0, [&] { second = MailCreateChild("second", kOtherChild); },
         [&] { return !IsWindow(second) && Active() == child; }},
        {IDM_TILE, IDS_HELP_TILE, {}, [] { return true; }},
        {IDM_CASCADE, IDS_HELP_CASCADE, {}, [] { return true; }},
        {IDM_ARRANGE, IDS_HELP_ARRANGE, {}, [] { return true; }},
        {IDM_NEW, IDS_HELP_NEW, {}, [&] { return IsClass(Active(), MAIL_COMPOSE_CLASS); }},
        {IDM_INSERTFILE, IDS_HELP_INSERTFILE, {}, [&] { return Posted(Active()) == std::vector<UINT>{IDM_COMPOSE_INSERTFILE}; }},
        {IDM_COMPOSE_SEND, 0, {}, [&] { return Posted(Active()) == std::vector<UINT>{IDM_COMPOSE_SEND}; }},
    };
    // The order of the table matters. Copy, cut and paste work on the same edit field, so the
    // paste finds the four characters that the cut removed. The insert and send commands need the
    // compose window that IDM_NEW has just opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        dialogs.clear();
        // An empty std::function must not be called, so cases without preparation are skipped
        // here.
        if (c.before)
            c.before();
        EXPECT_TRUE(MailOnCommand(frame, c.id));
        // The names of the dialogs met go into the failure message, which tells a wrong dialog
        // from a missing one.
        std::string met;
        for (const std::string& d : dialogs)
            met += d + "; ";
        EXPECT_TRUE(c.effect()) << "dialogs: " << met;
        EXPECT_EQ(MailHelpStringId(c.id, false), c.help);
        if (c.help) {
            // Knowing the id is not enough: the text must also exist in the language library,
            // where a missing string gives a length of 0.
            char text[128] = "";
            EXPECT_GT(LoadStringA(module, c.help, text, sizeof text), 0);
        }
    }
    // The ids whose actions need the server, a real mailbox window or a
    // view window: their help texts.
    const struct {
        UINT id;
        int help;
    } others[] = {
        {IDM_OPEN, IDS_HELP_OPEN}, {IDM_SAVE, IDS_HELP_SAVE}, {IDM_MOVE, IDS_HELP_MOVE}, {IDM_COPY, IDS_HELP_COPY},
        {IDM_DELETE, IDS_HELP_DELETE}, {IDM_FORWARD, IDS_HELP_FORWARD}, {IDM_REPLY, IDS_HELP_REPLY},
        {IDM_PRINT, IDS_HELP_PRINT}, {IDM_SENDQUEUED, IDS_HELP_SENDQUEUED}, {IDM_NEWFOLDER, IDS_HELP_NEWFOLDER},
        {IDM_DELETEFOLDER, IDS_HELP_DELETEFOLDER}, {IDM_MOVEFOLDER, IDS_HELP_MOVEFOLDER},
        {IDM_SORTSENDER, IDS_HELP_SORTSENDER}, {IDM_SORTDATE, IDS_HELP_SORTDATE}, {IDM_SORTSIZE, IDS_HELP_SORTSIZE},
        {IDM_SORTSUBJECT, IDS_HELP_SORTSUBJECT}, {IDM_SORTREVERSE, IDS_HELP_SORTREVERSE}, {IDM_SPLIT, IDS_HELP_SPLIT},
        {IDM_PREVIOUS, IDS_HELP_PREVIOUS}, {IDM_NEXT, IDS_HELP_NEXT}, {IDM_FONT, IDS_HELP_FONT},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.id);
        // Only the mapping to the help text is checked here; the commands themselves are not run.
        EXPECT_EQ(MailHelpStringId(c.id, false), c.help);
        char text[128] = "";
        if (c.help) {
            EXPECT_GT(LoadStringA(module, c.help, text, sizeof text), 0);
        }
    }
    // The MDI window list belongs to DefFrameProc.
    EXPECT_FALSE(MailOnCommand(frame, MAIL_FIRSTCHILD));
    // Covers the whole run above: none of the commands may have put up a message box.
    EXPECT_TRUE(funnel->boxes.empty());
}

} // namespace
