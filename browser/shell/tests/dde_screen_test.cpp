// The installed browser on the harness's display, as an automation program
// meets it: a DDEML client in a process of its own pokes an address to
// QORVindel URL!Load and the page shows in the window. Under Wine's X11
// driver a DDEML connect's broadcast waits on a window that never answers,
// so the client speaks the DDE protocol itself, each window with a bound.
#include "qorvdlres.h"
#include "qortest.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(HWND window)
{
    char text[1024] = "";
    ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, nullptr);
    return text;
}

HWND Combo(HWND frame, int id)
{
    struct Find {
        int id;
        HWND found;
    } find{id, nullptr};
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM data) -> BOOL {
            Find* f = (Find*)data;
            char name[32] = "";
            GetClassNameA(child, name, sizeof name);
            if (GetDlgCtrlID(child) == f->id && lstrcmpiA(name, "ComboBox") == 0) {
                f->found = child;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&find);
    return find.found;
}

TEST(DdeScreen, PokedAddressShowsThePage)
{
    const std::string dir = qortest::FreshDir("dde_screen");
    const std::string settings = dir + "qorvdl.ini", log = dir + "timing.log";
    const std::string dist = qortest::WinPath(qortest::Env("QOR_DIST_DIR"));
    qortest::WriteFile(settings, qortest::ReadFile(dist + "\\QORVDL.INI"));
    WritePrivateProfileStringA("Main", "Timing Log", log.c_str(), settings.c_str());
    qortest::Server http = qortest::ServerAddress("http_files");
    ASSERT_NE(http.port, 0);
    const std::string www = qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\http_files\\www\\";
    qortest::WriteFile(www + "dde_screen.html",
                       "<HTML><HEAD><TITLE>Sent by DDE</TITLE></HEAD><BODY><H1>Loaded through DDE</H1>"
                       "<P>Another program poked this address to <B>URL!Load</B>.</BODY></HTML>\n");
    const std::string page = "http://" + http.host + ":" + std::to_string(http.port) + "/dde_screen.html";

    std::string line = "\"" + dist + "\\QORVDL.EXE\"";
    SetEnvironmentVariableA("VINDEL.INI", settings.c_str());
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION browser = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dist.c_str(), &si, &browser));
    SetEnvironmentVariableA("VINDEL.INI", nullptr);
    HWND frame = nullptr;
    EXPECT_TRUE(qortest::PumpUntil([&] {
        frame = FindWindowA("QORVindel", nullptr);
        return frame && qortest::ReadFile(log).find("ready") != std::string::npos;
    }, 20000));

    qortest::WriteFile(dir + "script.txt", "rawpoke QORVindel URL Load " + page + "\n");
    std::string client = "\"" + qortest::ProgramDir() + "..\\dde_compose_tests\\ddeclient.exe\" \"" + dir +
                         "script.txt\" \"" + dir + "client.out\"";
    PROCESS_INFORMATION peer = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &client[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &peer));
    // The client's connect is broadcast to every window, this program's too:
    // it is answered while the test waits.
    EXPECT_TRUE(qortest::PumpUntil([&] { return WaitForSingleObject(peer.hProcess, 0) == WAIT_OBJECT_0; }, 20000));
    TerminateProcess(peer.hProcess, 1);
    CloseHandle(peer.hProcess);
    CloseHandle(peer.hThread);
    EXPECT_EQ(qortest::ReadFile(dir + "client.out").substr(0, 15), "rawpoke Load ok");

    HWND title = frame ? Combo(frame, IDC_TITLE_COMBO) : nullptr, urls = frame ? Combo(frame, IDC_URL_COMBO) : nullptr;
    EXPECT_TRUE(qortest::PumpUntil([&] { return title && Text(title) == "Sent by DDE"; }, 10000)) << Text(title);
    EXPECT_EQ(Text(urls), page);
    EXPECT_NE(qortest::ReadFile(log).find(" " + page), std::string::npos);
    EXPECT_FALSE(qortest::Screenshot("dde_poked_page").empty());

    // File > Send Mail to the Developers opens the compose window over the frame.
    if (frame)
        PostMessageA(frame, WM_COMMAND, ID_MAIL_DEVELOPERS, 0);
    HWND compose = nullptr;
    EXPECT_TRUE(qortest::PumpUntil([&] {
        compose = FindWindowA(nullptr, "QOR Vindel Mail");
        return compose && IsWindowVisible(compose);
    }, 10000));
    qortest::Screenshot("compose_mail_window");
    if (compose)
        PostMessageA(compose, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return !IsWindow(compose); }, 5000));

    if (frame)
        PostMessageA(frame, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(browser.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(browser.hProcess, 1);
    CloseHandle(browser.hProcess);
    CloseHandle(browser.hThread);
}

} // namespace
