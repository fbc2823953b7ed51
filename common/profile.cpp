// Settings files read once and answered from the parsed copy. The answers
// follow the system's profile functions as Wine gives them, quirks included
// (a cut list's return value, the quotes taken off a default, the first of
// two equal sections), because the callers were written against those.
#include "profile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Key {
    std::wstring name, lower;
    bool hasValue = false;
    std::wstring value;
};

struct Section {
    std::wstring name, lower;
    std::vector<Key> keys;
};

// How the file stood when it was looked at. A file that cannot be read
// answers with the defaults, much as a missing one.
enum class FileState { Present, Missing, Unreadable };

struct Copy {
    std::string path, lowerPath;
    FILETIME written{};
    ULONGLONG size = 0;
    bool recheck = false; // changed too shortly before it was read
    std::string bytes;
    std::vector<Section> sections; // never empty once parsed
};

// A timestamp on a whole second may come from a file system that counts
// in one or two seconds; any other moves with a clock that ticks every 16 ms
// at most, so a tenth of a second is a safe step for it.
const ULONGLONG kSecond = 10000000ull;
const ULONGLONG kCoarseStep = 2 * kSecond;
const ULONGLONG kFineStep = kSecond / 10;
const size_t kCopies = 8;

std::mutex g_lock;
std::vector<std::unique_ptr<Copy>> g_copies; // most recently used first

bool blank(wchar_t c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == 0x1a;
}

// Names compare blind to the case of ASCII letters only, as the system's do.
std::wstring lowered(const std::wstring& text)
{
    std::wstring out = text;
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (wchar_t)(c + 32);
    return out;
}

std::wstring wide(LPCSTR text)
{
    std::wstring out;
    int n = text && *text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
    if (n > 1) {
        out.resize(n);
        MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
        out.resize(n - 1);
    }
    return out;
}

std::string lowerAscii(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
    return text;
}

// The file's text as the system decodes it: a byte-order mark chooses
// UTF-8 or UTF-16, else the ANSI code page.
std::wstring decode(const std::string& bytes)
{
    std::wstring text;
    auto convert = [&](UINT page, const char* data, int size) {
        int n = size > 0 ? MultiByteToWideChar(page, 0, data, size, nullptr, 0) : 0;
        text.resize(n);
        if (n > 0)
            MultiByteToWideChar(page, 0, data, size, text.data(), n);
    };
    const size_t size = bytes.size();
    if (size >= 3 && (unsigned char)bytes[0] == 0xEF && (unsigned char)bytes[1] == 0xBB && (unsigned char)bytes[2] == 0xBF) {
        convert(CP_UTF8, bytes.data() + 3, (int)(size - 3));
    } else if (size >= 2 && ((unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE)) {
        for (size_t i = 2; i + 1 < size; i += 2)
            text += (wchar_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8));
    } else if (size >= 2 && ((unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF)) {
        for (size_t i = 2; i + 1 < size; i += 2)
            text += (wchar_t)(((unsigned char)bytes[i] << 8) | (unsigned char)bytes[i + 1]);
    } else {
        convert(CP_ACP, bytes.data(), (int)size);
    }
    return text;
}

std::vector<Section> parse(const std::wstring& text)
{
    std::vector<Section> sections(1); // the keys before any header
    Key* previous = nullptr;
    const wchar_t* p = text.data();
    const wchar_t* end = p + text.size();
    while (p < end) {
        const wchar_t* start = p;
        while (p < end && *p != '\n' && *p != '\r')
            ++p;
        const wchar_t* stop = p;
        while (p < end && (*p == '\n' || *p == '\r'))
            ++p;
        while (start < stop && blank(*start))
            ++start;
        while (stop > start && blank(stop[-1]))
            --stop;
        if (start >= stop)
            continue;
        if (*start == '[') {
            const wchar_t* close = std::find(start + 1, stop, L']');
            // A header without its bracket is read as a key line.
            if (close < stop) {
                Section section;
                const wchar_t* from = start + 1;
                while (from < close && blank(*from))
                    ++from;
                while (close > from && blank(close[-1]))
                    --close;
                section.name.assign(from, close);
                section.lower = lowered(section.name);
                sections.push_back(std::move(section));
                previous = nullptr;
                continue;
            }
        }
        const wchar_t* equals = std::find(start, stop, L'=');
        const wchar_t* nameEnd = stop;
        const wchar_t* value = nullptr;
        if (equals < stop) {
            nameEnd = equals;
            while (nameEnd > start && blank(nameEnd[-1]))
                --nameEnd;
            value = equals + 1;
            while (value < stop && blank(*value))
                ++value;
        }
        // Of several lines with no name in a row only the first is kept.
        if (nameEnd == start && previous && previous->name.empty())
            continue;
        Key key;
        key.name.assign(start, nameEnd);
        key.lower = lowered(key.name);
        if (value) {
            key.hasValue = true;
            key.value.assign(value, stop);
        }
        auto& keys = sections.back().keys;
        keys.push_back(std::move(key));
        previous = &keys.back();
    }
    return sections;
}

std::wstring trimmed(const std::wstring& text)
{
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A file name as the system resolves it: a bare name lives in the Windows
// directory, anything else is taken from the current directory.
std::string resolve(LPCSTR file)
{
    std::string name = file ? file : "win.ini";
    auto slash = [](char c) { return c == '\\' || c == '/'; };
    bool rooted = !name.empty() && slash(name[0]);
    bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha((unsigned char)name[0]);
    if (!rooted && !drive && std::none_of(name.begin(), name.end(), slash)) {
        char directory[MAX_PATH];
        UINT n = GetWindowsDirectoryA(directory, MAX_PATH);
        return std::string(directory, n < MAX_PATH ? n : 0) + "\\" + name;
    }
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(full, n) : name;
}

ULONGLONG ticks(const FILETIME& time)
{
    return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

// Reads the file into its copy; text that did not change keeps its parse.
bool readFile(const std::string& path, Copy& copy, DWORD* error)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    FILETIME written;
    LARGE_INTEGER size;
    std::string bytes;
    bool ok = GetFileTime(file, nullptr, nullptr, &written) && GetFileSizeEx(file, &size) && size.QuadPart < (256 << 20);
    if (ok) {
        bytes.resize((size_t)size.QuadPart);
        DWORD got = 0;
        ok = bytes.empty() || (ReadFile(file, bytes.data(), (DWORD)bytes.size(), &got, nullptr) && got == bytes.size());
    }
    CloseHandle(file);
    if (!ok) {
        *error = ERROR_READ_FAULT;
        return false;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    copy.written = written;
    copy.size = bytes.size();
    // Until a step has passed, a change of the same size could keep the time.
    const ULONGLONG step = ticks(written) % kSecond == 0 ? kCoarseStep : kFineStep;
    copy.recheck = ticks(now) < ticks(written) + step;
    if (copy.sections.empty() || bytes != copy.bytes) {
        copy.sections = parse(decode(bytes));
        copy.bytes = std::move(bytes);
    }
    return true;
}

// The parsed file for a read, or the reason there is none. Called locked.
const Copy* copyOf(LPCSTR file, FileState* state)
{
    std::string path = resolve(file);
    std::string lowerPath = lowerAscii(path);
    auto it = std::find_if(g_copies.begin(), g_copies.end(), [&](const auto& c) { return c->lowerPath == lowerPath; });
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    DWORD error = 0;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes)) {
        error = GetLastError();
    } else if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = ERROR_ACCESS_DENIED;
    } else if (it != g_copies.end() && !(*it)->recheck &&
               ticks((*it)->written) == ticks(attributes.ftLastWriteTime) &&
               (*it)->size == (((ULONGLONG)attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow)) {
        std::rotate(g_copies.begin(), it, it + 1);
        *state = FileState::Present;
        return g_copies.front().get();
    }
    std::unique_ptr<Copy> copy;
    if (it != g_copies.end()) {
        copy = std::move(*it);
        g_copies.erase(it);
    }
    if (!error) {
        if (!copy)
            copy = std::make_unique<Copy>();
        if (readFile(path, *copy, &error)) {
            copy->path = path;
            copy->lowerPath = lowerPath;
            g_copies.insert(g_copies.begin(), std::move(copy));
            if (g_copies.size() > kCopies)
                g_copies.pop_back();
            *state = FileState::Present;
            return g_copies.front().get();
        }
    }
    *state = error == ERROR_FILE_NOT_FOUND ? FileState::Missing : FileState::Unreadable;
    return nullptr;
}

// What the system's wide-character functions leave in a buffer of `size`
// characters: the text (with its NULs) and the count they return.
struct Answer {
    std::wstring text;
    DWORD count = 0;
};

const Section* findSection(const std::vector<Section>& sections, const std::wstring& lower)
{
    for (const auto& s : sections)
        if (s.lower == lower)
            return &s;
    return nullptr;
}

// A value into the buffer; one pair of enclosing quotes comes off when the
// whole value fits.
std::wstring entry(const std::wstring& value, DWORD size)
{
    size_t from = 0;
    bool quoted = value.size() >= 2 && (value[0] == '\'' || value[0] == '"') && value.back() == value[0];
    if (quoted)
        from = 1;
    std::wstring out = value.substr(from, std::min<size_t>(value.size() - from, size - 1));
    if (quoted && size >= value.size() - from && !out.empty())
        out.pop_back();
    return out;
}

Answer keyList(const std::vector<Section>& sections, const std::wstring& name, DWORD size, bool values)
{
    Answer a;
    const Section* section = findSection(sections, lowered(name));
    if (!section) {
        a.text.assign(2, L'\0');
        return a;
    }
    DWORD left = size;
    for (const auto& key : section->keys) {
        if (left <= 2)
            break;
        if (key.name.empty() && !key.hasValue)
            continue;
        if (!key.name.empty() && key.name[0] == ';')
            continue;
        if (!values && !key.hasValue)
            continue;
        std::wstring part = key.name.substr(0, std::min<size_t>(key.name.size(), left - 2));
        a.text += part;
        a.text += L'\0';
        left -= (DWORD)part.size() + 1;
        if (left < 2)
            break;
        if (values && key.hasValue) {
            a.text.back() = '=';
            part = key.value.substr(0, std::min<size_t>(key.value.size(), left - 2));
            a.text += part;
            a.text += L'\0';
            left -= (DWORD)part.size() + 1;
        }
    }
    a.text += L'\0';
    if (left <= 1) {
        a.text[a.text.size() - 2] = '\0';
        a.count = size - 2;
    } else {
        a.count = size - left;
    }
    return a;
}

Answer sectionNames(const std::vector<Section>& sections, DWORD size)
{
    Answer a;
    if (size == 1) {
        a.text.assign(1, L'\0');
        return a;
    }
    DWORD left = size - 1;
    for (const auto& s : sections) {
        if (s.name.empty())
            continue;
        DWORD need = (DWORD)s.name.size() + 1;
        if (need >= left) {
            if (left > 0) {
                a.text += s.name.substr(0, left - 1);
                a.text += L'\0';
            }
            a.text += L'\0';
            a.count = size - 2;
            return a;
        }
        a.text += s.name;
        a.text += L'\0';
        left -= need;
    }
    a.count = (DWORD)a.text.size();
    a.text += L'\0';
    return a;
}

// A length as wcslen would give it, stopping at the first NUL.
DWORD textLength(const std::wstring& text)
{
    return (DWORD)std::min(text.size(), text.find(L'\0'));
}

Answer stringAnswer(LPCSTR section, LPCSTR key, LPCSTR defaultValue, DWORD size, LPCSTR file)
{
    Answer a;
    // A key's default loses its trailing blanks but the first character; a
    // key list's default stays whole.
    std::wstring whole = wide(defaultValue), fallback = whole;
    size_t last = fallback.size();
    while (last > 1 && fallback[last - 1] == ' ')
        --last;
    fallback.resize(last);
    std::lock_guard<std::mutex> hold(g_lock);
    FileState state;
    const Copy* copy = copyOf(file, &state);
    if (state == FileState::Unreadable && section && key) {
        // Given as it is, without taking quotes off.
        a.text = fallback.substr(0, size - 1);
        a.count = (DWORD)a.text.size();
        return a;
    }
    static const std::vector<Section> none;
    const std::vector<Section>& sections = copy ? copy->sections : none;
    if (!section)
        return sectionNames(sections, size);
    if (key) {
        const Key* found = nullptr;
        if (const Section* s = findSection(sections, lowered(trimmed(wide(section))))) {
            std::wstring lower = lowered(trimmed(wide(key)));
            for (const auto& k : s->keys)
                if (k.lower == lower) {
                    found = &k;
                    break;
                }
        }
        a.text = entry(found && found->hasValue ? found->value : fallback, size);
        a.count = (DWORD)a.text.size();
        return a;
    }
    a = keyList(sections, wide(section), size, false);
    if (a.text[0] == '\0') {
        a.text = entry(whole, size);
        a.count = (DWORD)a.text.size();
    }
    return a;
}

// Narrow characters of the answer into the caller's buffer; false when they
// did not all fit (the buffer is then full).
bool narrow(const wchar_t* text, DWORD count, LPSTR buffer, DWORD size)
{
    if (count == 0)
        return true;
    DWORD n = std::min(count, size);
    int got = WideCharToMultiByte(CP_ACP, 0, text, (int)n, buffer, (int)n, nullptr, nullptr);
    return got == (int)count;
}

// The number a value starts with, as RtlUnicodeStringToInteger reads it.
UINT integer(const std::wstring& text)
{
    size_t i = 0, n = text.size();
    while (i < n && text[i] <= ' ')
        ++i;
    bool minus = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        minus = text[i++] == '-';
    UINT base = 10;
    if (n - i >= 2 && text[i] == '0') {
        if (text[i + 1] == 'b')
            base = 2;
        else if (text[i + 1] == 'o')
            base = 8;
        else if (text[i + 1] == 'x')
            base = 16;
        if (base != 10)
            i += 2;
    }
    UINT total = 0;
    for (; i < n; ++i) {
        wchar_t c = text[i];
        UINT digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
        if (digit >= base)
            break;
        total = total * base + digit;
    }
    return minus ? 0u - total : total;
}

} // namespace

DWORD Profile_getString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR file)
{
    if (!buffer || !size)
        return 0;
    Answer a = stringAnswer(section, key, defaultValue, size, file);
    DWORD n = 0;
    if (a.count) {
        n = std::min(a.count, size - 1);
        narrow(a.text.data(), n, buffer, size - 1);
    }
    buffer[n] = '\0';
    return n;
}

UINT Profile_getInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file)
{
    Answer a = stringAnswer(section, key, "", 30, file);
    if (a.count == 0 || a.text[0] == '\0')
        return (UINT)defaultValue;
    return integer(a.text.substr(0, textLength(a.text)));
}

DWORD Profile_getSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file)
{
    if (!section || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size < 2) {
        if (size)
            buffer[0] = '\0';
        return 0;
    }
    const DWORD wideSize = size > 0x7fffffffu ? 0xfffffffeu : size * 2;
    Answer a;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        FileState state;
        const Copy* copy = copyOf(file, &state);
        static const std::vector<Section> none;
        a = keyList(copy ? copy->sections : none, wide(section), wideSize, true);
    }
    if (a.count == 0) {
        buffer[0] = buffer[1] = '\0';
        return 0;
    }
    // The system narrows its answer with the closing NUL (both NULs of a cut
    // one) and calls an answer that fills or overflows the buffer cut.
    DWORD count = a.count + (a.count == wideSize - 2 ? 2 : 1);
    DWORD got = narrow(a.text.data(), count, buffer, size) ? count : 0;
    if (got == 0 || got == size) {
        buffer[size - 2] = buffer[size - 1] = '\0';
        return size - 2;
    }
    return got - 1;
}

BOOL Profile_writeString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    BOOL done = WritePrivateProfileStringA(section, key, value, file);
    Profile_forget(file);
    return done;
}

BOOL Profile_writeSection(LPCSTR section, LPCSTR text, LPCSTR file)
{
    BOOL done = WritePrivateProfileSectionA(section, text, file);
    Profile_forget(file);
    return done;
}

void Profile_forget(LPCSTR file)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!file) {
        g_copies.clear();
        return;
    }
    std::string lowerPath = lowerAscii(resolve(file));
    g_copies.erase(std::remove_if(g_copies.begin(), g_copies.end(), [&](const auto& c) { return c->lowerPath == lowerPath; }),
                   g_copies.end());
}
