// What the browser program's in-process tests share: the application
// started in this process with a command line and a settings file of the
// test's own, ended as a person's close would end it; pages served by the
// loopback web servers, with their request logs.
#pragma once
// Before windows.h: the engine brings in winsock2.h.
#include "wiring.h"
#include "app.h"
#include "mainfrm.h"
#include "view.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class BrowserTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // InitInstance with `commandLine`; the settings file holds `settings`
    // unless the test wrote it already. VINDEL.INI names the file unless
    // `viaEnvironment` is false.
    bool Start(const std::string& commandLine = "", const std::string& settings = "", bool viaEnvironment = true);
    // The frame closed (as a person closes it) and ExitInstance run.
    void Stop();
    // LoadDocument on the active view as the URL bar gives it.
    BOOL Load(const std::string& url);

    // The address of the page the view shows ("" when none).
    std::string Shown() const;
    // The history of the frame, oldest first, with the current one marked "*".
    std::vector<std::string> History() const;

    // A page written into a server's folder: its address.
    std::string ServePage(const std::string& name, const std::string& html);
    static std::string Base(const char* server);
    static std::string ServerFolder(const char* server);
    // Request lines the server logged for `path` (its whole log counted).
    static int Requests(const char* server, const std::string& path);
    // Request lines of any method ("HEAD") for `path`.
    static int Logged(const char* server, const std::string& method, const std::string& path);

    std::string dir;
    std::string settings;
    std::unique_ptr<CQorVindelApp> app;
    CMainFrame* frame = nullptr;
    CWinvindeView* view = nullptr;
    std::unique_ptr<qortest::FunnelRecorder> boxes;
    std::string prefix;  // of this test's page names on the shared servers
};

// One line of a settings file: "[Section]\r\nKey=Value\r\n".
std::string Ini(const std::string& section, const std::string& key, const std::string& value);
