// The frame's commands of no single window, run through MailOnCommand on a
// frame with the program's menu and an MDI client: the compose commands
// reach only a compose window, new message opens one, the window commands
// act on the active child, and the waste-basket switch keeps its setting.
#include "commands.h"
#include "mailapp.h"
#include "mailres.h"
#include "mailstate.h"
#include "qortest.h"
#include "settingsdlg.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kOtherChild[] = "commands test child";

class MailCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string nls = qortest::ProgramDir() + "english\\QORMAILR.NLS";
        module = LoadLibraryExA(nls.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefMDIChildProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kOtherChild;
        RegisterClassA(&wc);
    }
    void SetUp() override
    {
        ASSERT_NE(module, nullptr);
        funnel = std::make_unique<qortest::FunnelRecorder>();
        MailState_reset();
        g_mail.instance = GetModuleHandleA(nullptr);
        g_app.module = module;
        static MailUiHooks hooks;
        MailWireProgram(&hooks);
        ASSERT_TRUE(MailRegisterClasses());
        for (const char* key : kKeys)
            saved.push_back(MailSetting("MAIL", key, 16));
        // The frame only needs the menu and to own the client.
        g_mail.frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
                                       nullptr, LoadMenuA(module, MAKEINTRESOURCEA(IDM_MAINMENU)), g_mail.instance,
                                       nullptr);
        ASSERT_NE(GetMenu(g_mail.frame), nullptr);
        CLIENTCREATESTRUCT client{};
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
        g_app.mdiClient = nullptr;
        for (size_t i = 0; i < saved.size(); ++i)
            MailWriteSetting("MAIL", kKeys[i], saved[i].empty() ? nullptr : saved[i].c_str());
        MailUnregisterClasses();
        MailUi_set(nullptr);
        MailState_reset();
        funnel.reset();
    }
    static HWND Active() { return (HWND)SendMessageA(g_app.mdiClient, WM_MDIGETACTIVE, 0, 0); }
    static bool IsClass(HWND w, const char* name)
    {
        char cls[32];
        return w && GetClassNameA(w, cls, sizeof cls) && std::strcmp(cls, name) == 0;
    }
    // The WM_COMMAND ids waiting in the window's queue, taken out.
    static std::vector<UINT> Posted(HWND w)
    {
        std::vector<UINT> ids;
        MSG msg;
        while (PeekMessageA(&msg, w, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            ids.push_back(LOWORD(msg.wParam));
        return ids;
    }

    static inline HMODULE module;
    std::unique_ptr<qortest::FunnelRecorder> funnel;
    // The keys the commands write, put back afterwards: the settings file is shared.
    static constexpr const char* kKeys[] = {"Empty_Waste_Basket", "confirm_delete", "confirm_reply_method",
                                            "replymethod", "host", "user"};
    std::vector<std::string> saved;
};

TEST_F(MailCommands, ComposeCommandsReachOnlyTheActiveComposeWindow)
{
    ASSERT_TRUE(MailOnCommand(g_mail.frame, IDM_NEW));
    HWND compose = Active();
    ASSERT_TRUE(IsClass(compose, MAIL_COMPOSE_CLASS));
    char title[64] = "";
    GetWindowTextA(compose, title, sizeof title);
    EXPECT_STREQ(title, MailString(IDS_NEWMESSAGE));

    // What the frame hands on, and as which command.
    const struct {
        UINT command, posted;
    } cases[] = {
        {IDM_COMPOSE_SEND, IDM_COMPOSE_SEND},       {IDM_COMPOSE_HEADER, IDM_COMPOSE_HEADER},
        {IDM_COMPOSE_ATTACHMENTS, IDM_COMPOSE_ATTACHMENTS}, {IDM_COMPOSE_OPTIONS, IDM_COMPOSE_OPTIONS},
        {IDM_COMPOSE_TO, IDM_COMPOSE_TO},           {IDM_COMPOSE_CC, IDM_COMPOSE_CC},
        {IDM_COMPOSE_BCC, IDM_COMPOSE_BCC},         {IDM_COMPOSE_ADDFILE, IDM_COMPOSE_ADDFILE},
        {IDM_COMPOSE_REMOVEFILE, IDM_COMPOSE_REMOVEFILE}, {IDM_INSERTFILE, IDM_COMPOSE_INSERTFILE},
    };
    Posted(compose);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(MailOnCommand(g_mail.frame, c.command));
        EXPECT_EQ(Posted(compose), std::vector<UINT>{c.posted});
    }

    // Another child in front: the same commands are swallowed, not passed on.
    HWND other = MailCreateChild("other", kOtherChild);
    ASSERT_EQ(Active(), other);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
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
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_TILE));
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CASCADE));
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CLOSECHILD));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(Active(), first);
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CLOSECHILD));
    EXPECT_FALSE(IsWindow(first));
    // With no child left the command is a no-op, not a fault.
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_CLOSECHILD));

    HMENU menu = GetMenu(g_mail.frame);
    CheckMenuItem(menu, IDM_EMPTYWASTE, MF_BYCOMMAND | MF_UNCHECKED);
    for (const char* expected : {"1", "0", "1"}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_EMPTYWASTE));
        EXPECT_EQ(MailSetting("MAIL", "Empty_Waste_Basket", 8), expected);
        bool checked = (GetMenuState(menu, IDM_EMPTYWASTE, MF_BYCOMMAND) & MF_CHECKED) != 0;
        EXPECT_EQ(checked, std::strcmp(expected, "1") == 0);
    }
}

TEST_F(MailCommands, TheConfirmationSettingsAreWrittenOnOkOnly)
{
    MailWriteSetting("MAIL", "confirm_delete", nullptr);
    MailWriteSetting("MAIL", "confirm_reply_method", "0");
    bool initialDelete = false, initialReply = true;
    int answer = IDOK;
    qortest::DialogAnswerer answerer([&](HWND d) {
        initialDelete = SendDlgItemMessageA(d, IDC_CONFIRM_DELETE, BM_GETCHECK, 0, 0) == BST_CHECKED;
        initialReply = SendDlgItemMessageA(d, IDC_CONFIRM_REPLY, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendDlgItemMessageA(d, IDC_CONFIRM_DELETE, BM_CLICK, 0, 0);
        SendDlgItemMessageA(d, IDC_CONFIRM_REPLY, BM_CLICK, 0, 0);
        PostMessageA(d, WM_COMMAND, answer, 0);
    });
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
    EXPECT_EQ(MailSetting("MAIL", "confirm_delete", 8), "0");
    EXPECT_EQ(MailSetting("MAIL", "confirm_reply_method", 8), "1");
}

TEST_F(MailCommands, TheReplyMethodStartsAtTheStoredOneAndOkKeepsTheChoice)
{
    // The stored method, the option checked at the start, the option
    // clicked (0: none), the button, the result and the stored method after.
    const struct {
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
        qortest::DialogAnswerer answerer([&](HWND d) {
            for (int id = IDC_REPLY_FIRST; id <= IDC_REPLY_LAST; ++id)
                if (SendDlgItemMessageA(d, id, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    initial = initial ? -1 : id;  // two checked: a fault
            if (c.click)
                SendDlgItemMessageA(d, c.click, BM_CLICK, 0, 0);
            PostMessageA(d, WM_COMMAND, c.button, 0);
        });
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
    EXPECT_TRUE(MailOnCommand(g_mail.frame, IDM_LOGONSETTINGS));
    EXPECT_EQ(MailSetting("MAIL", "host", 81), "mail.example.net");
    EXPECT_EQ(MailSetting("MAIL", "user", 64), std::string(32, 'u'));
}

} // namespace
