// The proxy table.
#include "proxy.h"
#include "services.h"
#include "winmem.h"
#include "records.h"
#include "profile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

// Decides which proxy, if any, serves a request. ProxyTable_rebuild fills this shared table from
// the settings file and the environment, and lookups read only the table, so a changed setting
// counts only after a rebuild. The dialog functions work on the settings file directly.
ProxyTable proxyTable;

namespace {

// The order fixes the index of each scheme in the proxies array.
const LPCSTR kSchemes[PROXY_SCHEMES] = {"http", "ftp", "file", "gopher", "news", "wais"};
const char kSection[] = "proxy information";
std::string g_settingsFile;

std::string readKey(LPCSTR key)
{
    char value[1024];
    Profile_getString(kSection, key, "", value, sizeof value, ProxyTable_settingsFile());
    return value;
}

void writeKey(LPCSTR key, const std::string& value)
{
    Profile_writeString(kSection, key, value.c_str(), ProxyTable_settingsFile());
}

std::string environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

bool separator(char c)
{
    return c == ',' || c == ';' || std::isspace((unsigned char)c);
}

// `name` occurs in the list at its start or right after a separator.
bool listed(const std::string& list, const char* name)
{
    if (!*name)
        return false;
    for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1))
        if (at == 0 || separator(list[at - 1]))
            return true;
    return false;
}

bool excluded(const std::string& host)
{
    if (proxyTable.exclude.empty())
        return false;
    // Stepping back from position 0 would wrap around and search from the end again.
    for (size_t dot = host.rfind('.'); dot != std::string::npos; dot = dot ? host.rfind('.', dot - 1) : std::string::npos) {
        if (listed(proxyTable.exclude, host.c_str() + dot + 1))
            return true;
        if (dot == 0)
            break;
    }
    return listed(proxyTable.exclude, host.c_str());
}

} // namespace

// Only stores the path; the table keeps its old values until it is rebuilt.
void ProxyTable_setSettingsFile(LPCSTR path)
{
    g_settingsFile = path ? path : "";
}

LPCSTR ProxyTable_settingsFile()
{
    return g_settingsFile.empty() ? Shell_settingsFile() : g_settingsFile.c_str();
}

void ProxyTable_rebuild()
{
    for (int i = 0; i < PROXY_SCHEMES; ++i) {
        std::string value = readKey((std::string(kSchemes[i]) + "_proxy").c_str());
        if (value.empty())
            value = environment(std::string("WWW_") + kSchemes[i] + "_GATEWAY");
        proxyTable.proxies[i] = value;
    }
    proxyTable.exclude = readKey("Exclude");
    std::string noProxy = environment("NO_PROXY");
    // The semicolon keeps the first domain of NO_PROXY from joining the last one of Exclude.
    if (!noProxy.empty())
        proxyTable.exclude += ";" + noProxy;
}

int ProxyTable_lookup(LPCSTR access, LPCSTR hostPart, std::string& proxy)
{
    proxy.clear();
    if (!access || !*access || !hostPart || !*hostPart)
        return 0;
    std::string host = hostPart;
    // Cuts off a port. Without a colon, find gives npos, which the minimum turns into the length,
    // so nothing is erased.
    host.erase(std::min(host.find(':'), host.size()));
    if (excluded(host))
        return 0;
    // The comparison is case-sensitive, so the scheme must arrive in lower case.
    for (int i = 0; i < PROXY_SCHEMES; ++i)
        if (std::strcmp(access, kSchemes[i]) == 0) {
            if (proxyTable.proxies[i].empty())
                return 0;
            proxy = proxyTable.proxies[i];
            return 1;
        }
    return 0;
}

char* ProxyTable_lookupCopy(LPCSTR access, LPCSTR hostPart)
{
    std::string proxy;
    return ProxyTable_lookup(access, hostPart, proxy) ? Str_duplicate(proxy.c_str()) : nullptr;
}

// Reads the file and not the table, so values that come from the environment do not appear in the
// dialog and are not saved by its OK.
void ProxyServers_read(ProxyServerFields& fields)
{
    fields.ftp = readKey("ftp_proxy");
    fields.http = readKey("http_proxy");
    fields.wais = readKey("wais_proxy");
    fields.gopher = readKey("gopher_proxy");
    fields.exclude = readKey("Exclude");
}

void ProxyServers_apply(const ProxyServerFields& fields)
{
    writeKey("ftp_proxy", fields.ftp);
    writeKey("http_proxy", fields.http);
    writeKey("wais_proxy", fields.wais);
    writeKey("gopher_proxy", fields.gopher);
    writeKey("Exclude", fields.exclude);
    // Makes the new settings effective at once.
    ProxyTable_rebuild();
}
