// Addresses are split by punctuation alone: no access name is known here.
#include "url.h"
#include "winmem.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Pointers into a private, cut-up copy of one address; null when missing.
struct Scanned {
    std::string text;
    char* access = nullptr;
    char* host = nullptr;
    char* absolute = nullptr;
    char* relative = nullptr;
    char* anchor = nullptr;
};

void scan(LPCSTR address, Scanned& parts)
{
    parts.text.assign(address ? address : "");
    char* name = parts.text.data();  // NUL-terminated
    size_t length = parts.text.size();

    char* rest = name;
    for (char* p = name; *p && *p != '/' && *p != '#'; ++p) {
        if (*p == ':') {
            *p = '\0';
            parts.access = name;
            rest = p + 1;
        }
    }

    // Every '#' is cut; the leftmost one gives the anchor.
    for (size_t i = length; i-- > 0;) {
        if (name[i] == '#') {
            name[i] = '\0';
            parts.anchor = name + i + 1;
        }
    }

    if (rest[0] == '/' && rest[1] == '/') {
        parts.host = rest + 2;
        if (char* slash = std::strchr(parts.host, '/')) {
            *slash = '\0';
            parts.absolute = slash + 1;
        }
    } else if (rest[0] == '/') {
        parts.absolute = rest + 1;
    } else if (rest[0]) {
        parts.relative = rest;
    }

    // With an access name and no host a '#' belongs to the text (a news
    // article id, for one), not to an anchor.
    if (parts.access && !parts.host && parts.anchor) {
        parts.anchor[-1] = '#';
        parts.anchor = nullptr;
        if (!parts.absolute && !parts.relative && rest[0])
            parts.relative = rest;
    }
}

// Removes "." and ".." segments of a path that begins with '/'. A ".."
// at the root is dropped: the path never climbs above it.
void simplify(std::string& path)
{
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] != '/') {
            ++i;
            continue;
        }
        size_t after = i + 1;
        if (path.compare(after, 2, "..") == 0 && (after + 2 == path.size() || path[after + 2] == '/')) {
            size_t start = i > 0 ? path.rfind('/', i - 1) : 0;
            path.erase(start, after + 2 - start);
            if (path.empty())
                path = "/";
            i = start;
            continue;
        }
        if (path.compare(after, 1, ".") == 0 && (after + 1 == path.size() || path[after + 1] == '/')) {
            path.erase(i, 2);
            if (path.empty())
                path = "/";
            continue;
        }
        ++i;
    }
}

std::string combine(LPCSTR address, LPCSTR related, int wanted)
{
    Scanned given, base;
    scan(address, given);
    scan(related, base);
    const bool punctuation = (wanted & URL_PUNCTUATION) != 0;
    std::string result;

    if (wanted & URL_ACCESS) {
        if (given.access || base.access) {
            result += given.access ? given.access : base.access;
            if (punctuation)
                result += ':';
        }
    }
    if (given.access && base.access && std::strcmp(given.access, base.access) != 0)
        base.host = base.absolute = base.relative = base.anchor = nullptr;

    if (wanted & URL_HOST) {
        if (given.host || base.host) {
            if (punctuation)
                result += "//";
            result += given.host ? given.host : base.host;
        }
    }
    if (given.host && base.host && std::strcmp(given.host, base.host) != 0)
        base.absolute = base.relative = base.anchor = nullptr;

    if (wanted & URL_PATH) {
        if (given.absolute) {
            if (punctuation)
                result += '/';
            result += given.absolute;
        } else if (base.absolute) {
            // Only the path itself is cut and simplified, so access and host
            // are never eaten by a '?' or a "..".
            std::string path = "/";
            path += base.absolute;
            if (given.relative) {
                size_t query = path.find('?');
                size_t slash = path.rfind('/', query == std::string::npos ? std::string::npos : query);
                path.erase(slash + 1);
                path += given.relative;
                simplify(path);
            }
            result += path;
        } else if (given.relative) {
            if ((wanted & URL_HOST) && punctuation && (given.host || base.host) &&
                (result.empty() || result.back() != '/'))
                result += '/';
            result += given.relative;
        } else if (base.relative) {
            result += base.relative;
        } else {
            result += '/';
        }
    }

    if (wanted & URL_ANCHOR) {
        if (given.anchor || base.anchor) {
            if (punctuation)
                result += '#';
            result += given.anchor ? given.anchor : base.anchor;
        }
    }
    return result;
}

} // namespace

char* Url_parse(LPCSTR address, LPCSTR related, int wanted)
{
    try {
        std::string result = combine(address, related, wanted);
        if (result.size() >= UINT32_MAX)
            return nullptr;
        char* copy = (char*)winmem_alloc((uint32_t)result.size() + 1);
        if (copy)
            std::memcpy(copy, result.c_str(), result.size() + 1);
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
