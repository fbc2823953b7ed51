// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "telnet.h"
#include "anchor.h"
#include "format.h"
#include "funnel.h"
#include "recording.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string g_settings;

// Boxes and program starts in the order they happen.
std::vector<std::string> g_events;
int recordBox(void*, HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    g_events.push_back(std::string("box|") + (owner ? "owned" : "") + "|" + caption + "|" + text + "|" +
                       ((type & MB_ICONMASK) == MB_ICONEXCLAMATION ? "!" : "?"));
    return IDOK;
}
UINT recordExec(void*, LPCSTR commandLine, UINT)
{
    g_events.push_back(std::string("exec|") + commandLine);
    return 33;
}

const char kViewers[] = "[Viewers]\r\ntelnet=C:\\net\\telnet.exe\r\nrlogin=C:\\net\\rlogin.exe\r\n"
                        "tn3270=C:\\net\\tn3270.exe\r\n";
const char kTelnetOnly[] = "[Viewers]\r\ntelnet=C:\\net\\telnet.exe\r\n";

class Telnet : public testing::Test {
protected:
    void SetUp() override
    {
        g_settings = qortest::FreshDir("telnet") + "qorvdl.ini";
        Shell_setSettingsFile(g_settings.c_str());
        Engine_wire();
        Funnel_SetBoxProc(recordBox, nullptr);
        Funnel_SetExecProc(recordExec, nullptr);
        g_events.clear();
    }
    void TearDown() override
    {
        Funnel_SetBoxProc(nullptr, nullptr);
        Funnel_SetExecProc(nullptr, nullptr);
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
    }
};

TEST_F(Telnet, ViewerCommandLines)
{
    struct Case {
        const char* address;
        const char* settings;
        int result;
        std::vector<std::string> events;
    } cases[] = {
        {"telnet://host.example.org/", kViewers, ACCESS_HANDLED, {"exec|C:\\net\\telnet.exe host.example.org"}},
        {"telnet://guest@host.example.org:2323",
         kViewers,
         ACCESS_HANDLED,
         {"box||Telnet/Rlogin/Tn3270|When you are connected, log in as guest.|!",
          "exec|C:\\net\\telnet.exe host.example.org:2323"}},
        {"rlogin://joe_b.2-x@unix.example.org",
         kViewers,
         ACCESS_HANDLED,
         {"box||Telnet/Rlogin/Tn3270|When you are connected, log in as joe_b.2-x.|!",
          "exec|C:\\net\\rlogin.exe -l joe_b.2-x unix.example.org"}},
        {"rlogin://unix.example.org", kViewers, ACCESS_HANDLED, {"exec|C:\\net\\rlogin.exe unix.example.org"}},
        // Without an rlogin viewer the telnet one runs, without the user option.
        {"rlogin://joe@unix.example.org",
         kTelnetOnly,
         ACCESS_HANDLED,
         {"box||Telnet/Rlogin/Tn3270|When you are connected, log in as joe.|!",
          "exec|C:\\net\\telnet.exe unix.example.org"}},
        {"tn3270://mainframe.example.org:2023",
         kViewers,
         ACCESS_HANDLED,
         {"exec|C:\\net\\tn3270.exe mainframe.example.org:2023"}},
        {"tn3270://10.1.2.3", kTelnetOnly, ACCESS_HANDLED, {"exec|C:\\net\\telnet.exe 10.1.2.3"}},
        {"telnet://host.example.org",
         "[Viewers]\r\nrlogin=C:\\net\\rlogin.exe\r\n",
         TELNET_NO_VIEWER,
         {"box||Telnet/Rlogin/Tn3270|You don't have viewer for the telnet protocol set up.|!"}},
        {"tn3270://ann@mainframe.example.org",
         "",
         TELNET_NO_VIEWER,
         {"box||Telnet/Rlogin/Tn3270|When you are connected, log in as ann.|!",
          "box||Telnet/Rlogin/Tn3270|You don't have viewer for the tn3270 protocol set up.|!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        qortest::WriteFile(g_settings, c.settings);
        g_events.clear();
        EXPECT_EQ(Telnet_load(c.address, nullptr, nullptr, nullptr, 0, nullptr), c.result);
        EXPECT_EQ(g_events, c.events);
    }
}

TEST_F(Telnet, AddressPartsThatCouldChangeTheCommandLineAreRefused)
{
    qortest::WriteFile(g_settings, kViewers);
    for (const char* address : {
             "telnet://-oProxyCommand=calc/",
             "telnet://host.example.org&calc/",
             "telnet://host.example.org|calc/",
             "telnet://host\"x.example.org/",
             "telnet://host%20-x/",
             "telnet://host_name.example.org/",
             "telnet://host.example.org:23&calc/",
             "telnet://host.example.org:23-x/",
             "telnet://host.example.org:a23/",
             "rlogin://joe;calc@unix.example.org/",
             "rlogin://joe&calc@unix.example.org/",
             "rlogin://joe:secret@unix.example.org/",
             "rlogin://joe\"@unix.example.org/",
             "rlogin://a@b@unix.example.org/",
         }) {
        SCOPED_TRACE(address);
        g_events.clear();
        EXPECT_EQ(Telnet_load(address, nullptr, nullptr, nullptr, 0, nullptr), ACCESS_NOT_AVAILABLE);
        EXPECT_TRUE(g_events.empty()) << g_events[0];
    }
}

TEST_F(Telnet, LoadedThroughTheProtocolTable)
{
    qortest::WriteFile(g_settings, kViewers);
    const char address[] = "rlogin://joe@unix.example.org:513/";
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(address));
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(Access_load(address, anchor, Atom_for("www/present"), nullptr, 0, nullptr), ACCESS_HANDLED);
    EXPECT_EQ(g_events, (std::vector<std::string>{
                            "box||Telnet/Rlogin/Tn3270|When you are connected, log in as joe.|!",
                            "exec|C:\\net\\rlogin.exe -l joe unix.example.org:513"}));
}

TEST_F(Telnet, LiveSessionCannotGoToAStream)
{
    qortest::WriteFile(g_settings, kViewers);
    Recording recording;
    Stream* sink = RecordingStream_new(&recording);
    EXPECT_EQ(Telnet_load("telnet://host.example.org", nullptr, nullptr, sink, 0, nullptr), ACCESS_NOT_AVAILABLE);
    EXPECT_TRUE(g_events.empty());
    sink->isa->free(sink);
}

} // namespace
