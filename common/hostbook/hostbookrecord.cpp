#include "hostbookrecord.h"
#include "hostbookres.h"

#include <vector>

#ifdef HOSTBOOK_BUILD_FTP
#define HOSTBOOK_BUILD_FIELDS 7
#else
#define HOSTBOOK_BUILD_FIELDS 4
#endif

namespace {

struct Field {
    char* text;
    size_t size;
};

const size_t kFields = HOSTBOOK_BUILD_FIELDS;

void fieldsOf(HostBookEntry* e, Field (&f)[kFields])
{
    f[0] = {e->name, sizeof e->name};
    f[1] = {e->address, sizeof e->address};
    f[2] = {e->description, sizeof e->description};
#ifdef HOSTBOOK_BUILD_FTP
    f[3] = {e->user, sizeof e->user};
    f[4] = {e->password, sizeof e->password};
    f[5] = {e->account, sizeof e->account};
    f[6] = {e->hostType, sizeof e->hostType};
#else
    f[3] = {e->port, sizeof e->port};
#endif
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool HostBookFormatEntry(const HostBookEntry& entry, std::string& value)
{
    value.clear();
    bool first = true;
    Field fields[kFields];
    fieldsOf(const_cast<HostBookEntry*>(&entry), fields);
    for (const Field& f : fields) {
        size_t n = strnlen(f.text, f.size - 1);
        std::string text(f.text, n);
        if (text.find_first_of(",\r\n") != std::string::npos)
            return false;
        if (!first)
            value += ", ";
        value += text;
        first = false;
    }
    return true;
}

void HostBookParseEntry(const char* value, HostBookEntry* entry)
{
    std::memset(entry, 0, sizeof *entry);
    const char* p = value ? value : "";
    Field fields[kFields];
    fieldsOf(entry, fields);
    for (const Field& f : fields) {
        if (!*p)
            break;
        while (isBlank(*p))
            ++p;
        const char* end = std::strchr(p, ',');
        size_t length = end ? (size_t)(end - p) : std::strlen(p);
        size_t n = length < f.size - 1 ? length : f.size - 1;
        std::memcpy(f.text, p, n);
        f.text[n] = '\0';
        if (!end)
            break;
        p = end + 1;
    }
}

int HostBookKeyNumber(const char* key)
{
    if (!key || _strnicmp(key, "Host", 4) != 0)
        return 0;
    const char* digits = key + 4;
    if (!isDigit(digits[0]) || digits[0] == '0')
        return 0;
    int n = 0;
    for (const char* p = digits; *p; ++p) {
        if (!isDigit(*p) || p - digits >= 4)
            return 0;
        n = n * 10 + (*p - '0');
    }
    return n <= HOSTBOOK_MAX_ENTRIES ? n : 0;
}

int HostBookParseCount(const char* text)
{
    if (!text || !*text)
        return -1;
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if (!isDigit(*p) || p - text >= 4)
            return -1;
        n = n * 10 + (*p - '0');
    }
    return n <= HOSTBOOK_MAX_ENTRIES ? n : -1;
}

int HostBookCheckName(char* name)
{
    size_t n = std::strlen(name);
    while (n > 0 && isBlank(name[n - 1]))
        name[--n] = '\0';
    if (n == 0)
        return IDS_HB_NAMEEMPTY;
    for (size_t i = 0; i < n; ++i)
        if (isBlank(name[i]))
            return IDS_HB_NAMEBLANK;
    if (std::strchr(name, ','))
        return IDS_HB_NAMECOMMA;
    return 0;
}

bool HostBookIsValidAddress(const char* address)
{
    if (!address || !*address)
        return false;
    for (const char* p = address; *p; ++p)
        if (!isAsciiLetter(*p) && !isDigit(*p) && *p != '.' && *p != '-')
            return false;
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = address;; ++p) {
        if (*p == '.' || !*p) {
            parts.push_back(part);
            part.clear();
            if (!*p)
                break;
        } else {
            part += *p;
        }
    }
    if (isAsciiLetter(address[0])) {
        for (const std::string& s : parts)
            if (s.empty() || !isAsciiLetter(s[0]))
                return false;
        return true;
    }
    if (!isDigit(address[0]) || std::strlen(address) > 15 || parts.size() != 4)
        return false;
    for (const std::string& s : parts) {
        if (s.empty() || s.size() > 3)
            return false;
        int value = 0;
        for (char c : s) {
            if (!isDigit(c))
                return false;
            value = value * 10 + (c - '0');
        }
        if (value >= 256)
            return false;
    }
    return true;
}

bool HostBookIsValidPort(const char* port)
{
    if (!port || !*port || std::strlen(port) > 5)
        return false;
    long value = 0;
    for (const char* p = port; *p; ++p) {
        if (!isDigit(*p))
            return false;
        value = value * 10 + (*p - '0');
    }
    return value <= 32768;
}

bool HostBookIsStorable(const char* field)
{
    return field && !std::strchr(field, ',');
}
