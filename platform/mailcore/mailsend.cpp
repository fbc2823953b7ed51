/*
 * Connects the mail code to Windows: it reads the settings file, the clock and zone, and stored
 * bytes, and reports progress and result texts. Settings reads go through one shared cache that is
 * emptied when the file's time or size changes, and Setting and SettingOr trim what it returns.
 * SettingsNow bundles the return address, local time, zone offset, host name and a unique string
 * into the struct from which a message is composed. Both file readers report failure unless the
 * full count of bytes arrived.
 */
#include "mailsend.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mail {

namespace {

const char kSettings[] = "QORWIN.INI";

// A settings read costs about half a millisecond under Wine and a message
// takes several: values are kept while the file stays as it was.
class SettingsCache {
public:
    // Length and fallback are part of the cache key because both shape the result: the same key
    // read with another limit may be cut differently, and another fallback gives another value
    // when the key is missing.
    std::string Get(const char* section, const char* key, int length, const char* fallback = "")
    {
        Check();
        std::string id = std::string(section) + "\n" + key + "\n" + std::to_string(length) + "\n" + fallback;
        auto it = values_.find(id);
        if (it != values_.end())
            return it->second;
        // The size passed on counts the closing NUL, so length + 1 leaves room for length
        // characters.
        std::vector<char> value((size_t)length + 2, '\0');
        GetPrivateProfileStringA(section, key, fallback, value.data(), (DWORD)length + 1, kSettings);
        return values_[id] = value.data();
    }

private:
    void Check()
    {
        // A bare file name given to the profile functions is looked up in the Windows directory,
        // so the file to watch is named there too.
        if (path_.empty()) {
            char dir[MAX_PATH];
            UINT n = GetWindowsDirectoryA(dir, sizeof dir);
            path_ = std::string(dir, n < sizeof dir ? n : 0) + "\\" + kSettings;
        }
        WIN32_FILE_ATTRIBUTE_DATA now{};
        // A file that can't be queried counts as all zeros, so cached fallbacks stay valid until
        // the file appears.
        if (!GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &now))
            now = WIN32_FILE_ATTRIBUTE_DATA{};
        if (std::memcmp(&now.ftLastWriteTime, &seen_.ftLastWriteTime, sizeof now.ftLastWriteTime) != 0
            || now.nFileSizeLow != seen_.nFileSizeLow || now.nFileSizeHigh != seen_.nFileSizeHigh || !checked_) {
            values_.clear();
            seen_ = now;
            checked_ = true;
        }
    }

    std::string path_;
    WIN32_FILE_ATTRIBUTE_DATA seen_{};
    bool checked_ = false;
    std::map<std::string, std::string> values_;
};

SettingsCache g_settings;

} // namespace

Progress::Progress(HWND window, const char* caption)
    : window_(window && IsWindow(window) ? window : nullptr), caption_(caption)
{
}

// With total 0 the percent is 100, and done beyond total is held at 100; 512 of 2048 gives 25.
// Because last_ starts at -1, a first value of 0 is sent as well.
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

// Resetting last_ lets a later Set show the meter again, even at the same percent. A second call,
// such as the destructor's, sends nothing.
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
    return Trim(g_settings.Get(section, key, length));
}

std::string SettingOr(const char* section, const char* key, int length, const char* fallback)
{
    return Trim(g_settings.Get(section, key, length, fallback));
}

// The fallback covers an empty value or one that starts with neither a digit nor a minus; "12 kb"
// gives 12 and "yes" gives the fallback.
int SettingInt(const char* section, const char* key, int fallback)
{
    std::string value = Setting(section, key, 16);
    if (value.empty() || !(std::isdigit((unsigned char)value[0]) || value[0] == '-'))
        return fallback;
    return std::atoi(value.c_str());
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
    // Windows counts the bias as UTC minus local time, so the sign is turned at the end: 300 with
    // a daylight part of -60 makes 240, and eastMinutes becomes -240.
    LONG bias = zone.Bias;
    if (kind == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (kind == TIME_ZONE_ID_STANDARD)
        bias += zone.StandardBias;
    s.eastMinutes = (int)-bias;
    // Time and process id can repeat for two messages made within one clock tick; the counter
    // keeps those apart.
    static unsigned counter = 0;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    char unique[80];
    std::snprintf(unique, sizeof unique, "%08lx%08lx.%lx.%x.qor", ft.dwHighDateTime, ft.dwLowDateTime,
                  GetCurrentProcessId(), ++counter);
    s.unique = unique;
    static std::string host;
    if (host.empty()) {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
        DWORD size = sizeof name;
        host = GetComputerNameA(name, &size) && *name ? name : "localhost";
    }
    s.hostName = host;
    return s;
}

bool ToLocalTime(int64_t utcSeconds, SYSTEMTIME* local)
{
    // FILETIME counts steps of 100 nanoseconds from 1601, so utcSeconds must count from 1601 too,
    // as ParseDate's result does.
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
    // Files of 2 GB and more are refused, which keeps the size within the DWORD that ReadFile
    // takes.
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
    // One read at the offset: a short one means the range is not all there.
    bytes.resize(length);
    // The handle is synchronous, so the structure merely supplies the start position and ReadFile
    // still returns when the read is finished.
    OVERLAPPED at{};
    at.Offset = offset;
    DWORD got = 0;
    bool ok = length == 0 || (ReadFile(f, &bytes[0], length, &got, &at) && got == length);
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

// The returned pointer refers to shown_, so it holds until the next call for a known code on the
// same object. An unknown code gives an empty text.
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
