// The installed ZTCOMDLG.DLL, bound by ordinal as the programs bind it.
#include "ztcomdlg.h"
#include "support.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The library is loaded once for the whole suite and its handle is static, so the static ordinal()
// can look exports up in any test without a fixture object.
class Ztcomdlg : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library_ = LoadLibraryA((qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\ZTCOMDLG.DLL").c_str());
        ASSERT_TRUE(library_);
    }
    static void TearDownTestSuite() { FreeLibrary(library_); }
    // MAKEINTRESOURCEA puts the number where a name pointer would go, which makes GetProcAddress
    // search by ordinal. The result is null when the library has no such ordinal.
    static FARPROC ordinal(int n) { return GetProcAddress(library_, MAKEINTRESOURCEA(n)); }
    static inline HMODULE library_;
};

TEST_F(Ztcomdlg, ExportsByNameAndOrdinalAndCarriesItsInterval)
{
    EXPECT_EQ(ordinal(ZTCOMDLG_ORD_TOOLBARSTYLEDLG), GetProcAddress(library_, "ZTTOOLBARSTYLEDLG"));
    EXPECT_EQ(ordinal(ZTCOMDLG_ORD_MESSAGEBOX), GetProcAddress(library_, "ZTMESSAGEBOX"));
    EXPECT_EQ(ordinal(ZTCOMDLG_ORD_ABOUTDLG), GetProcAddress(library_, "ZTABOUTDLG"));
    // Two failed lookups would compare equal as null, so a real address is asked for as well.
    EXPECT_TRUE(ordinal(ZTCOMDLG_ORD_ABOUTDLG));
    // Every program requires version 1.4.
    BYTE required[LIBVERSION_SIZE];
    LibMakeVersion(required, 1, 4);
    EXPECT_EQ(LibCheckInterval(library_, required), LIBCHECK_INSIDE);
}

TEST_F(Ztcomdlg, ToolbarStyleChooserStoresTheChoiceOnlyOnOk)
{
    auto choose = (ZTTOOLBARSTYLEDLGPROC)ordinal(ZTCOMDLG_ORD_TOOLBARSTYLEDLG);
    ASSERT_TRUE(choose);
    // One row is one run of the dialog: the value passed in, what the user does, then the return
    // value, the stored value and the radio first shown.
    struct Case {
        WORD start;
        int pick;      // radio to pick: 0 to 2
        int button;    // IDOK or IDCANCEL
        BOOL result;
        WORD after;
        WORD shown;    // the radio checked when it opened
    } cases[] = {
        {0, 2, IDOK, TRUE, 2, 0},
        {2, 1, IDOK, TRUE, 1, 2},
        {1, 0, IDCANCEL, FALSE, 1, 1},
        {7, 1, IDCANCEL, FALSE, 7, 0},  // out of range opens on style 0, stays unchanged on Cancel
    };
    for (const Case& c : cases) {
        int shown = -1;
        // choose() is modal and does not return until the dialog ends, so the answers have to come
        // from this callback while it is open. The checked radio is read before another one is
        // picked.
        qortest::DialogAnswerer answer([&](HWND dialog) {
            for (int i = 0; i <= 2; ++i)
                if (IsDlgButtonChecked(dialog, 110 + i) == BST_CHECKED)
                    shown = i;
            CheckRadioButton(dialog, 110, 112, 110 + c.pick);
            // Posted rather than sent, so the button press is handled from the message queue and
            // not from inside this callback.
            PostMessageA(dialog, WM_COMMAND, c.button, 0);
        });
        WORD style = c.start;
        EXPECT_EQ(choose(nullptr, &style), c.result) << c.start;
        EXPECT_EQ(style, c.after) << c.start;
        EXPECT_EQ(shown, c.shown) << c.start;
        // Exactly one dialog per call.
        EXPECT_EQ(answer.seen, 1);
    }
    // A null pointer is refused before any dialog is created, so no answerer is needed here.
    EXPECT_FALSE(choose(nullptr, nullptr));
}

TEST_F(Ztcomdlg, AboutBoxShowsTheTitleTextOrString)
{
    auto about = (ZTABOUTDLGPROC)ordinal(ZTCOMDLG_ORD_ABOUTDLG);
    ASSERT_TRUE(about);
    // The test program stands in for both the application and the resource module, which lets the
    // second call below find its string in this executable.
    HINSTANCE self = GetModuleHandleA(nullptr);
    std::string caption, title;
    // Both strings are captured by reference and overwritten by each dialog, so the checks after a
    // call see that call's texts.
    qortest::DialogAnswerer answer([&](HWND dialog) {
        char text[256];
        GetWindowTextA(dialog, text, sizeof text);
        caption = text;
        GetDlgItemTextA(dialog, 121, text, sizeof text);
        title = text;
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(about(nullptr, self, self, 25000, "QOR Test"), IDOK);
    EXPECT_EQ(caption, "About QOR Test");
    EXPECT_EQ(title, "QOR Test");
    // A string id of the resource module (the test program has string 1 below).
    EXPECT_EQ(about(nullptr, self, self, 0, MAKEINTRESOURCEA(1)), IDOK);
    EXPECT_EQ(title, "QOR From Strings");
}

TEST_F(Ztcomdlg, MessageBoxGoesThroughTheFunnel)
{
    auto box = (ZTMESSAGEBOXPROC)ordinal(ZTCOMDLG_ORD_MESSAGEBOX);
    ASSERT_TRUE(box);
    qortest::FunnelLog log;
    EXPECT_EQ(box(nullptr, "Host not found", "QOR Telnet", MB_YESNO | MB_ICONSTOP), IDYES);
    // Both expected answers are the default button: without a MB_DEFBUTTON flag that is the first
    // one, Yes, while MB_DEFBUTTON2 moves it to the second, Cancel.
    EXPECT_EQ(box(nullptr, "Second", "QOR Telnet", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // 0x14 is MB_YESNO (0x04) with MB_ICONSTOP (0x10); the caption comes before the text in the
    // log line.
    EXPECT_EQ(lines[0], "box|0x14|QOR Telnet|Host not found");
}

} // namespace
