/*
 * Turns the raw text of a command line and of profile files into values the browser can use before
 * a window exists. The command line is split first into switches and a document list, and that
 * list is then split again into addresses, with DOS paths rewritten as file addresses. The
 * settings readers work on any profile file they are given and judge booleans by length alone.
 * Nothing is kept between calls; the one lasting effect is the take-over, which writes missing
 * values into the browser's own file.
 */
#include "startup.h"
#include "profile.h"

#include <cctype>
#include <cstring>

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

StartupSwitches Startup_parseSwitches(LPCSTR commandLine)
{
    StartupSwitches result;
    const std::string line = commandLine ? commandLine : "";
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < line.size() && blank(line[at]))
            ++at;
    };
    auto skipWord = [&] {
        while (at < line.size() && !blank(line[at]))
            ++at;
    };
    skipBlanks();
    while (at < line.size() && line[at] == '-') {
        // Only the first letter decides, so "-kiosk" works like "-k". A lone '-' at the end yields
        // '\0', which matches no switch, and skipWord still moves past it, so the loop ends.
        char letter = at + 1 < line.size() ? (char)std::tolower((unsigned char)line[at + 1]) : '\0';
        if (letter == 'i') {
            // Blanks after the letter are optional: "-iNAME" and "-i NAME" name the same file.
            at += 2;
            skipBlanks();
            size_t start = at;
            skipWord();
            // "-i" with nothing after it names no file: the default stays.
            if (at > start)
                result.settingsFile = line.substr(start, at - start);
        } else {
            if (letter == 'k')
                result.kiosk = true;
            if (letter == 'l')
                result.loadLast = true;
            skipWord();
        }
        skipBlanks();
    }
    result.documents = line.substr(at);
    return result;
}

std::string Startup_fileAddress(const std::string& path)
{
    std::string address = "file:///" + path;
    size_t colon = address.find(':', 8);
    if (colon != std::string::npos)
        address[colon] = '|';
    for (char& c : address)
        if (c == '\\')
            c = '/';
    return address;
}

std::vector<std::string> Startup_documentAddresses(const std::string& list)
{
    std::vector<std::string> addresses;
    size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && blank(list[at]))
            ++at;
        size_t start = at;
        while (at < list.size() && !blank(list[at]))
            ++at;
        if (at == start)
            break;
        std::string word = list.substr(start, at - start);
        size_t colon = word.find(':');
        if (word[0] == '-' || colon == std::string::npos)
            continue;
        // A DOS path has its colon after the drive letter; any other word
        // with a colon names its scheme (mailto:, telnet:) and stays.
        bool drive = colon == 1 && std::isalpha((unsigned char)word[0]);
        if (word.compare(colon + 1, 2, "//") == 0 || word.rfind("news", 0) == 0 || !drive)
            addresses.push_back(word);
        else
            addresses.push_back(Startup_fileAddress(word));
    }
    return addresses;
}

std::string Settings_read(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file)
{
    std::string value(1024, '\0');
    for (;;) {
        DWORD n = Profile_getString(section, key, defaultValue ? defaultValue : "", value.data(),
                                           (DWORD)value.size(), file);
        // A count of size - 1 is taken as a cut value, so a value of exactly 1023 characters is
        // read again with 4096. Growth stops at 2^24 characters, and what was read by then is
        // returned even if it fills the buffer.
        if (n + 1 < value.size() || value.size() >= (1u << 24)) {
            value.resize(n);
            return value;
        }
        value.resize(value.size() * 4);
    }
}

// The default is judged by the same length rule, so pass "yes" for true and "no" for false. A
// missing key with an empty default is false here but true under Settings_ruleB.
bool Settings_ruleA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file, int size)
{
    // The buffer has room for at least one character and its terminator. The length tested is that
    // of the value as cut to this size, so a small `size` can change the answer.
    std::string value(size > 1 ? size : 2, '\0');
    DWORD n = Profile_getString(section, key, defaultValue, value.data(), (DWORD)value.size(), file);
    return n == 3 || n == 4;
}

bool Settings_ruleB(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file)
{
    char value[16];
    DWORD n = Profile_getString(section, key, defaultValue, value, sizeof value, file);
    return !(n == 2 || n == 5);
}

COLORREF Startup_anchorColor(LPCSTR text)
{
    // -1 marks a part without a number and is itself out of range, so a missing part takes the
    // same fallback as a wrong one. "300,12" gives red 0, green 12 and blue 255; null or empty
    // text gives plain blue.
    long parts[3] = {-1, -1, -1};
    const char* p = text ? text : "";
    for (int i = 0; i < 3; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        long value = 0;
        bool digits = false;
        for (; *p >= '0' && *p <= '9'; ++p) {
            digits = true;
            // Further digits are dropped once the value reaches 100000. It can't pass 999999, so a
            // long never overflows, and it stays outside 0..255.
            if (value < 100000)
                value = value * 10 + (*p - '0');
        }
        if (digits)
            parts[i] = negative ? -value : value;
        // The rest of this part, up to its comma, is not read.
        while (*p && *p != ',')
            ++p;
        if (*p == ',')
            ++p;
    }
    auto inRange = [](long v) { return v >= 0 && v <= 255; };
    int red = inRange(parts[0]) ? (int)parts[0] : 0;
    int green = inRange(parts[1]) ? (int)parts[1] : 0;
    int blue = inRange(parts[2]) ? (int)parts[2] : 255;
    return RGB(red, green, blue);
}

std::string Startup_takeOver(LPCSTR file, LPCSTR shared)
{
    const struct {
        LPCSTR section;
        LPCSTR key;
        LPCSTR sharedSection;
        LPCSTR sharedKey;
    } rows[] = {
        {"Main", "E-mail", "CONSOLE", "EmailAddress"},
        {"Services", "SMTP_Server", "SMTP", "RelayHost"},
        {"Services", "NNTP_Server", "NEWS", "host"},
    };
    std::string email;
    for (const auto& row : rows) {
        char own[512];
        Profile_getString(row.section, row.key, "", own, sizeof own, file);
        std::string value = own;
        if (value.empty()) {
            char taken[512];
            Profile_getString(row.sharedSection, row.sharedKey, "", taken, sizeof taken, shared);
            // Control characters become blanks before the value is written, so a line break can't
            // split the entry in the browser's file.
            value = Text_singleLine(taken);
            if (!value.empty())
                Profile_writeString(row.section, row.key, value.c_str(), file);
        }
        // Compares pointers, not text, which works because both sides come from the same table. It
        // holds for the first row only, so the e-mail row must stay first.
        if (row.section == rows[0].section && row.key == rows[0].key)
            email = value;
    }
    return email;
}

std::string Text_singleLine(LPCSTR text)
{
    std::string line = text ? text : "";
    // Without the unsigned cast, bytes from 128 up would be negative where char is signed and
    // would be blanked too.
    for (char& c : line)
        if ((unsigned char)c < 32 || c == 127)
            c = ' ';
    return line;
}
