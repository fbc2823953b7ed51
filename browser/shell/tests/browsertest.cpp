/*
 * Runs the real application object inside the test process and undoes its global effects
 * afterwards. SetUp derives a folder, a settings file and a page prefix from the test's name;
 * Start then runs InitInstance, and the helpers read the frame and view it left. Pages go into a
 * server's folder on disk, and requests are counted from that server's log. Stop must run before
 * another Start, since settings, engine wiring and the quit message are shared by the whole
 * process.
 */
#include "browsertest.h"
#include "doccache.h"
#include "loadstate.h"
#include "services.h"

#include <algorithm>
#include <cstring>

std::string Ini(const std::string& section, const std::string& key, const std::string& value)
{
    return "[" + section + "]\r\n" + key + "=" + value + "\r\n";
}

void BrowserTest::SetUp()
{
    const char* name = testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = qortest::FreshDir(std::string("browser_") + name);
    settings = dir + "qorvdl.ini";
    prefix = std::string("bt_") + name + "_";
    boxes = std::make_unique<qortest::FunnelRecorder>();
}

void BrowserTest::TearDown()
{
    // The recorder goes last, so boxes shown while the program closes still reach it.
    Stop();
    boxes.reset();
}

bool BrowserTest::Start(const std::string& commandLine, const std::string& text, bool viaEnvironment)
{
    // Empty text leaves a settings file that the test wrote beforehand as it is.
    if (GetFileAttributesA(settings.c_str()) == INVALID_FILE_ATTRIBUTES || !text.empty())
        qortest::WriteFile(settings, text);
    SetEnvironmentVariableA("VINDEL.INI", viaEnvironment ? settings.c_str() : nullptr);
    app = std::make_unique<CQorVindelApp>();
    app->m_hInstance = GetModuleHandleA(nullptr);
    // The application keeps a pointer into this buffer, so it is static and outlives Start.
    static std::vector<char> line;
    line.assign(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    app->m_lpCmdLine = line.data();
    BOOL started = app->InitInstance();
    frame = CMainFrame::Main();
    view = frame ? frame->ActiveView() : nullptr;
    return started && frame && view;
}

void BrowserTest::Stop()
{
    // A test may call Stop itself; the call from TearDown then does nothing.
    if (!app)
        return;
    if (CMainFrame* main = CMainFrame::Main())
        main->SendMessage(WM_CLOSE);
    // The frame is looked up again because WM_CLOSE has normally destroyed it already.
    if (CMainFrame* main = CMainFrame::Main())
        main->DestroyWindow();   // a close the test refused
    frame = nullptr;
    view = nullptr;
    app->ExitInstance();
    app.reset();
    // The frame's end posts the quit message the program's loop would end at.
    MSG msg;
    // A quit message left in the queue would end the next message loop run on this thread.
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    SetEnvironmentVariableA("VINDEL.INI", nullptr);
    Shell_setSettingsFile(nullptr);
    Engine_unwire();
    cancelRequested = 0;
}

BOOL BrowserTest::Load(const std::string& url)
{
    return view ? view->LoadDocument(url.c_str(), FALSE, FALSE, 0, nullptr) : FALSE;
}

std::string BrowserTest::Shown() const
{
    CWinvindeDoc* doc = view ? view->GetDocument() : nullptr;
    return doc && doc->GetAddress() ? doc->GetAddress() : "";
}

std::vector<std::string> BrowserTest::History() const
{
    std::vector<std::string> entries;
    if (!frame)
        return entries;
    for (POSITION pos = frame->m_history.GetHeadPosition(); pos;) {
        // Compared before GetNext, which moves `pos` on to the following entry.
        bool current = pos == frame->m_historyPos;
        entries.push_back(std::string(current ? "*" : "") + (LPCSTR)frame->m_history.GetNext(pos));
    }
    return entries;
}

std::string BrowserTest::ServerFolder(const char* server)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + server + "\\";
}

std::string BrowserTest::Base(const char* server)
{
    qortest::Server s = qortest::ServerAddress(server);
    // The expectation records a failure but does not stop the test, so an address with port 0 is
    // still returned.
    EXPECT_NE(s.port, 0) << server << " is not running";
    return "http://" + s.host + ":" + std::to_string(s.port);
}

std::string BrowserTest::ServePage(const std::string& name, const std::string& html)
{
    qortest::WriteFile(ServerFolder("http_files") + "www\\" + prefix + name, html);
    return Base("http_files") + "/" + prefix + name;
}

int BrowserTest::Requests(const char* server, const std::string& path)
{
    return Logged(server, "GET", path);
}

int BrowserTest::Logged(const char* server, const std::string& method, const std::string& path)
{
    std::string log = qortest::ReadFile(ServerFolder(server) + "log");
    // The closing space makes the path match whole: "GET /a " counts neither "/a.html" nor "/a?x".
    std::string wanted = method + " " + path + " ";
    int n = 0;
    for (size_t at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1))
        ++n;
    return n;
}
