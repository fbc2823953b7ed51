// What the tests of the mail libraries share: the libraries bound by name
// as their callers bind them, settings for the length of a test, the
// faults server's next case, and a window that records MFM_PROGRESS.
#pragma once
#include "mailapi.h"
#include "attachentry.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mailtest {

// The installed library, loaded afresh by each test that wants it.
class Library {
public:
    explicit Library(const char* name)
    {
        module_ = LoadLibraryA((qortest::WinPath(qortest::Env("QOR_DIST_DIR")) + "\\" + name).c_str());
    }
    ~Library()
    {
        if (module_)
            FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    template <class F>
    F Bind(const char* entry) const
    {
        return module_ ? (F)(void*)GetProcAddress(module_, entry) : nullptr;
    }
    bool loaded() const { return module_ != nullptr; }

private:
    HMODULE module_;
};

// One key of QORWIN.INI for the length of a test (other programs of the
// run may read the shared settings: keep keys set only while needed).
class IniKey {
public:
    IniKey(const char* section, const char* key, const std::string& value) : section_(section), key_(key)
    {
        WritePrivateProfileStringA(section, key, value.c_str(), "QORWIN.INI");
    }
    ~IniKey() { WritePrivateProfileStringA(section_, key_, nullptr, "QORWIN.INI"); }
    IniKey(const IniKey&) = delete;
    IniKey& operator=(const IniKey&) = delete;

private:
    const char* section_;
    const char* key_;
};

// The folder a fixture server works in, as Windows sees it (trailing backslash).
inline std::string ServerDir(const std::string& name)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + name + "\\";
}

// The case the faults server plays to its next connection.
inline void PlayCase(const std::string& server, const std::string& name)
{
    qortest::WriteFile(ServerDir(server) + "case", name);
}

// A message-only window that keeps every MFM_PROGRESS percent it gets.
class ProgressWindow {
public:
    ProgressWindow()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "mailtest.progress";
        RegisterClassA(&wc);
        hwnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~ProgressWindow() { DestroyWindow(hwnd); }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // The percents of one transfer ran from 0 up to 100, then the meter was hidden.
    ::testing::AssertionResult RanToTheEnd() const
    {
        if (percents.size() < 3)
            return ::testing::AssertionFailure() << percents.size() << " progress messages";
        if (percents.front() != 0 || percents[percents.size() - 2] != 100 || percents.back() >= 0)
            return ::testing::AssertionFailure()
                   << "first " << percents.front() << ", last " << percents[percents.size() - 2] << ", then "
                   << percents.back();
        for (size_t i = 1; i + 1 < percents.size(); ++i)
            if (percents[i] < percents[i - 1] || percents[i] > 100)
                return ::testing::AssertionFailure() << "percent " << percents[i] << " after " << percents[i - 1];
        if (captions.empty() || captions.front().empty())
            return ::testing::AssertionFailure() << "no caption";
        return ::testing::AssertionSuccess();
    }

    HWND hwnd = nullptr;
    std::vector<int> percents;
    std::vector<std::string> captions;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == MFM_PROGRESS) {
            auto* self = (ProgressWindow*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
            if (self) {
                self->percents.push_back((int)wp);
                self->captions.push_back(lp ? (const char*)lp : "");
            }
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
};

inline std::string ChainText(const MAILMSG& msg)
{
    std::string text;
    for (MAILTEXTNODE* n = msg.firstNode; n; n = n->next)
        text.append(n->data, n->used);
    return text;
}

inline std::string HeaderText(const MAILMSG& msg)
{
    if (!msg.header)
        return "";
    const char* p = (const char*)GlobalLock(msg.header);
    std::string text = p ? p : "";
    GlobalUnlock(msg.header);
    return text;
}

inline std::vector<ATTACHENTRY> Attachments(const MAILMSG& msg)
{
    std::vector<ATTACHENTRY> list;
    if (!msg.attachments)
        return list;
    ATTACHENTRY* e = (ATTACHENTRY*)GlobalLock(msg.attachments);
    list.assign(e, e + msg.attachCount);
    GlobalUnlock(msg.attachments);
    return list;
}

using qortest::Lf2CrLf;

inline std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> f;
    size_t at = 0;
    for (;;) {
        size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return f;
        at = tab + 1;
    }
}

} // namespace mailtest
