#include "mailsend.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace mail {

namespace {

const char kSettings[] = "QORWIN.INI";

} // namespace

Progress::Progress(HWND window, const char* caption)
    : window_(window && IsWindow(window) ? window : nullptr), caption_(caption)
{
}

void Progress::Set(unsigned long long done, unsigned long long total)
{
    if (!window_)
        return;
    int percent = total ? (int)(done >= total ? 100 : done * 100 / total) : 100;
    if (percent == last_)
        return;
    last_ = percent;
    shown_ = true;
    SendMessageA(window_, MFM_PROGRESS, (WPARAM)percent, (LPARAM)caption_.c_str());
}

void Progress::Done()
{
    if (window_ && shown_) {
        shown_ = false;
        last_ = -1;
        SendMessageA(window_, MFM_PROGRESS, (WPARAM)-1, (LPARAM)caption_.c_str());
    }
}

std::string Setting(const char* section, const char* key, int length)
{
    std::vector<char> value((size_t)length + 2, '\0');
    GetPrivateProfileStringA(section, key, "", value.data(), (DWORD)length + 1, kSettings);
    return Trim(value.data());
}

int SettingInt(const char* section, const char* key, int fallback)
{
    return (int)GetPrivateProfileIntA(section, key, fallback, kSettings);
}

std::string ReturnAddress()
{
    std::string address = Setting("SMTP", "ReturnAddress", 128);
    return address.empty() ? Setting("CONSOLE", "EmailAddress", 128) : address;
}

SendSettings SettingsNow(bool keepBcc)
{
    SendSettings s;
    s.returnAddress = ReturnAddress();
    s.keepBcc = keepBcc;
    GetLocalTime(&s.now);
    TIME_ZONE_INFORMATION zone;
    DWORD kind = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias;
    if (kind == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (kind == TIME_ZONE_ID_STANDARD)
        bias += zone.StandardBias;
    s.eastMinutes = (int)-bias;
    static unsigned counter = 0;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    char unique[80];
    std::snprintf(unique, sizeof unique, "%08lx%08lx.%lx.%x.qor", ft.dwHighDateTime, ft.dwLowDateTime,
                  GetCurrentProcessId(), ++counter);
    s.unique = unique;
    char host[256] = "";
    DWORD size = sizeof host;
    if (GetComputerNameExA(ComputerNameDnsFullyQualified, host, &size))
        s.hostName = host;
    return s;
}

bool ToLocalTime(int64_t utcSeconds, SYSTEMTIME* local)
{
    ULONGLONG ticks = (ULONGLONG)utcSeconds * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)ticks;
    ft.dwHighDateTime = (DWORD)(ticks >> 32);
    SYSTEMTIME utc;
    return FileTimeToSystemTime(&ft, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, local);
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart < (1LL << 31);
    if (ok) {
        bytes.resize((size_t)size.QuadPart);
        DWORD got = 0;
        ok = bytes.empty() || (ReadFile(f, &bytes[0], (DWORD)bytes.size(), &got, nullptr) && got == bytes.size());
    }
    CloseHandle(f);
    return ok;
}

bool ReadStored(LPCSTR directory, LPCSTR file, DWORD offset, DWORD length, std::string& bytes)
{
    if (!file || !*file)
        return false;
    std::string path = directory ? directory : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += file;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(f, &size) && (LONGLONG)offset + length <= size.QuadPart;
    if (ok) {
        LARGE_INTEGER at;
        at.QuadPart = offset;
        bytes.resize(length);
        DWORD got = 0;
        ok = SetFilePointerEx(f, at, nullptr, FILE_BEGIN)
             && (length == 0 || (ReadFile(f, &bytes[0], length, &got, nullptr) && got == length));
    }
    CloseHandle(f);
    return ok;
}

std::string Printable(const std::string& line)
{
    std::string text = line.substr(0, 300);
    for (char& c : text)
        if ((unsigned char)c < 32 || c == 127)
            c = ' ';
    return Trim(text);
}

const char* Texts::Message(int code)
{
    auto base = base_.find(code);
    if (base == base_.end())
        return "";
    shown_ = base->second;
    auto detail = detail_.find(code);
    if (detail != detail_.end() && !detail->second.empty())
        shown_ += "\n" + detail->second;
    return shown_.c_str();
}

} // namespace mail
