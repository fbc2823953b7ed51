// TRELLIS.DLL bound as the programs bind it, on templates of a module loaded
// as a data file.
#include "trellis.h"
#include "support.h"
#include "qortest.h"
#include "tlhost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These tests load TRELLIS.DLL and a separate template module once for the whole suite, resolve
// the four dialog functions by name and run them with small dialog procedures. The procedures
// leave what they saw in the shared g_seen, which a test clears before opening a dialog and checks
// once the call has returned. Modal dialogs end themselves during initialisation, so no test waits
// for input. The modeless test has to destroy its own windows.
LRESULT CALLBACK plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Window procedure for a registered dialog class. It must forward to DefDlgProcA, since
// DefWindowProcA would give the window no dialog behaviour.
LRESULT CALLBACK panelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(window, message, wParam, lParam);
}

struct Seen {
    LPARAM param = 0;
    std::string text;
    bool globalControl = false;
};
Seen g_seen;

// Ends the dialog before it is ever used, with a result built from the parameter: 7 gives 1007.
// That one number shows that the parameter arrived and that the result came back, and it can't be
// confused with the failure value -1.
INT_PTR CALLBACK endAtInit(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_seen.param = lParam;
        char text[64] = "";
        GetDlgItemTextA(dialog, 101, text, sizeof text);
        g_seen.text = text;
        char cls[64] = "";
        GetClassNameA(GetDlgItem(dialog, 102), cls, sizeof cls);
        g_seen.globalControl = std::string(cls) == "TrellisTestGlobal";
        EndDialog(dialog, 1000 + lParam);
        return TRUE;
    }
    return FALSE;
}

class Trellis : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library_ = tltest::LoadTrellis();
        ASSERT_TRUE(library_);
        module_ = tltest::LoadTemplates();
        ASSERT_TRUE(module_);
        WNDCLASSA wc{};
        // The class belongs to the test program, while the dialogs are created with the template
        // module as their instance. Without CS_GLOBALCLASS the lookup for that other instance
        // would not find it.
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = plainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TrellisTestGlobal";
        ASSERT_TRUE(RegisterClassA(&wc));
        dialogBoxParam_ = (TLDIALOGBOXPARAMPROC)(void*)GetProcAddress(library_, "TLDIALOGBOXPARAM");
        dialogBox_ = (TLDIALOGBOXPROC)(void*)GetProcAddress(library_, "TLDIALOGBOX");
        createDialogParam_ = (TLCREATEDIALOGPARAMPROC)(void*)GetProcAddress(library_, "TLCREATEDIALOGPARAM");
        createDialog_ = (TLCREATEDIALOGPROC)(void*)GetProcAddress(library_, "TLCREATEDIALOG");
        ASSERT_TRUE(dialogBoxParam_ && dialogBox_ && createDialogParam_ && createDialog_);
    }
    static void TearDownTestSuite()
    {
        FreeLibrary((HMODULE)module_);
        FreeLibrary(library_);
    }

    static inline HMODULE library_;
    static inline HINSTANCE module_;
    static inline TLDIALOGBOXPARAMPROC dialogBoxParam_;
    static inline TLDIALOGBOXPROC dialogBox_;
    static inline TLCREATEDIALOGPARAMPROC createDialogParam_;
    static inline TLCREATEDIALOGPROC createDialog_;
};

TEST_F(Trellis, InitAndTermAreBoundByOrdinal)
{
    auto init = (TLINITPROC)(void*)GetProcAddress(library_, MAKEINTRESOURCEA(TRELLIS_ORD_TLINIT));
    auto term = (TLTERMPROC)(void*)GetProcAddress(library_, MAKEINTRESOURCEA(TRELLIS_ORD_TLTERM));
    ASSERT_TRUE(init && term);
    // Equal addresses show that the ordinal and the name lead to the same export.
    EXPECT_EQ(init, (TLINITPROC)(void*)GetProcAddress(library_, "TLINIT"));
    EXPECT_TRUE(init());
    term();
    term();  // one more than TLINIT does no harm
}

// Runs without TLINIT, as the FTP file manager does.
TEST_F(Trellis, ModalDialogsRunFromADataFileModule)
{
    g_seen = {};
    EXPECT_EQ(dialogBoxParam_(module_, "RUNNER", nullptr, endAtInit, 7), 1007);
    EXPECT_EQ(g_seen.param, 7);
    EXPECT_EQ(g_seen.text, "From the module");
    EXPECT_TRUE(g_seen.globalControl);

    g_seen = {};
    // An integer resource id works in place of a name, and this variant passes 0 as the parameter,
    // hence 1000 + 0.
    EXPECT_EQ(dialogBox_(module_, MAKEINTRESOURCEA(200), nullptr, endAtInit), 1000);
    EXPECT_EQ(g_seen.param, 0);
}

TEST_F(Trellis, AMissingTemplateGivesMinusOneOrNoWindow)
{
    struct Case {
        HINSTANCE module;
        LPCSTR name;
    } cases[] = {
        {module_, "NOSUCH"},
        {module_, MAKEINTRESOURCEA(201)},
        {nullptr, "RUNNER"},
        {module_, nullptr},
        {GetModuleHandleA(nullptr), "RUNNER"},  // a module without that template
    };
    for (const Case& c : cases) {
        // Had a dialog opened, endAtInit would have made this 1001 and the next call 1000, so -1
        // can only mean that nothing ran.
        EXPECT_EQ(dialogBoxParam_(c.module, c.name, nullptr, endAtInit, 1), -1);
        EXPECT_EQ(dialogBox_(c.module, c.name, nullptr, endAtInit), -1);
        EXPECT_EQ(createDialogParam_(c.module, c.name, nullptr, endAtInit, 1), nullptr);
        EXPECT_EQ(createDialog_(c.module, c.name, nullptr, endAtInit), nullptr);
    }
}

INT_PTR CALLBACK keepOpen(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_seen.param = lParam;
        return TRUE;
    }
    return FALSE;
}

// Modeless: with a parameter, and with no procedure at all on a dialog class
// the caller registered for the module (as the mail client's status bar is).
TEST_F(Trellis, ModelessDialogsAndDialogClassesOfTheModule)
{
    g_seen = {};
    HWND dialog = createDialogParam_(module_, "RUNNER", nullptr, keepOpen, 42);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(g_seen.param, 42);
    EXPECT_FALSE(IsWindowVisible(dialog));

    WNDCLASSA wc{};
    wc.lpfnWndProc = panelProc;
    // DefDlgProcA keeps its dialog state in these extra window bytes, so a dialog class must
    // reserve them.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    // Not a global class, so it is found only because the library creates the dialog with this
    // same module as instance.
    wc.hInstance = module_;
    wc.lpszClassName = "TrellisTestPanel";
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND panel = createDialog_(module_, "PANEL", dialog, nullptr);
    ASSERT_TRUE(panel);
    char cls[64] = "", text[64] = "";
    GetClassNameA(panel, cls, sizeof cls);
    GetDlgItemTextA(panel, 103, text, sizeof text);
    EXPECT_STREQ(cls, "TrellisTestPanel");
    EXPECT_STREQ(text, "Panel");
    EXPECT_EQ(GetParent(panel), dialog);
    // Destroying the first dialog takes the panel with it. This has to come before the class is
    // unregistered, which fails while a window of the class still exists.
    DestroyWindow(dialog);
    UnregisterClassA("TrellisTestPanel", module_);
}

} // namespace
