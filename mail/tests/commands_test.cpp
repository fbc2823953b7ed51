// The frame's commands of no single window, run through MailOnCommand on a
// frame with the program's menu and an MDI client: the compose commands
// reach only a compose window, new message opens one, the window commands
// act on the active child, and the waste-basket switch keeps its setting.
#include "commands.h"
#include "mailapp.h"
#include "mailres.h"
#include "mailstate.h"
#include "qortest.h"
#include "viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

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
        savedWaste = MailSetting("MAIL", "Empty_Waste_Basket", 8);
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
        MailWriteSetting("MAIL", "Empty_Waste_Basket", savedWaste.empty() ? nullptr : savedWaste.c_str());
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
    std::string savedWaste;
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

} // namespace
