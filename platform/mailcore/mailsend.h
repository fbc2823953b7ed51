// What the two network libraries share around a call: the guard that turns
// a nested call away, progress for the caller's window, the settings they
// read, and the texts that go with their result codes.
#pragma once
#include "mailtext.h"

#include <map>
#include <string>

namespace mail {

// Refuses a second call of a library while one is running (a handler that
// runs while a call waits may call again).
class CallGuard {
public:
    explicit CallGuard(bool& busy) : busy_(busy), ok_(!busy) { busy_ = true; }
    ~CallGuard()
    {
        if (ok_)
            busy_ = false;
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
    bool ok() const { return ok_; }

private:
    bool& busy_;
    bool ok_;
};

// MFM_PROGRESS to the caller's window, once per change of the percent;
// Done hides the meter again.
class Progress {
public:
    Progress(HWND window, const char* caption);
    ~Progress() { Done(); }
    void Set(unsigned long long done, unsigned long long total);
    void Done();

private:
    HWND window_;
    std::string caption_;
    int last_ = -1;
    bool shown_ = false;
};

// A value of QORWIN.INI, at most `length` characters, trimmed.
std::string Setting(const char* section, const char* key, int length);
// The same, with `fallback` for a key that is missing (not for an empty one).
std::string SettingOr(const char* section, const char* key, int length, const char* fallback);
int SettingInt(const char* section, const char* key, int fallback);
// The sender of outgoing mail: [SMTP] ReturnAddress, else [CONSOLE] EmailAddress.
std::string ReturnAddress();
// Date, zone, a unique part and the host name for composing a message now.
SendSettings SettingsNow(bool keepBcc);
bool ToLocalTime(int64_t utcSeconds, SYSTEMTIME* local);
bool ReadWholeFile(const std::string& path, std::string& bytes);
// `length` bytes at `offset` of directory\file; false when they are not all there.
bool ReadStored(LPCSTR directory, LPCSTR file, DWORD offset, DWORD length, std::string& bytes);
// A line from a server made fit for a message box.
std::string Printable(const std::string& line);

// The texts behind a library's codes: a fixed text per code and the detail
// of the last time the code was given (the server's reply, the reason).
class Texts {
public:
    explicit Texts(std::map<int, std::string> base) : base_(std::move(base)) {}
    int Fail(int code, const std::string& detail)
    {
        detail_[code] = detail;
        return code;
    }
    const char* Message(int code);

private:
    std::map<int, std::string> base_;
    std::map<int, std::string> detail_;
    std::string shown_;
};

} // namespace mail
