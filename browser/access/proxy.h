// Proxies: one proxy address per access scheme, and the domains fetched
// directly, from the settings file and the environment.
#pragma once
#include <windows.h>

#include <string>

enum { PROXY_SCHEMES = 6 };

struct ProxyTable {
    std::string proxies[PROXY_SCHEMES];  // "http", "ftp", "file", "gopher", "news", "wais"; empty: none
    std::string exclude;                 // domains separated by ',', ';' or white space
};
extern ProxyTable proxyTable;

// The settings file the table is read from (null: "qorvdl.ini").
void ProxyTable_setSettingsFile(LPCSTR path);
LPCSTR ProxyTable_settingsFile();
// Refills the table: "<scheme>_proxy" of [proxy information], else the
// environment's WWW_<scheme>_GATEWAY; Exclude, then ';' and NO_PROXY.
void ProxyTable_rebuild();
// 1 with the proxy address for the scheme, 0 when the host goes direct.
int ProxyTable_lookup(LPCSTR access, LPCSTR hostPart, std::string& proxy);
// The same as a winmem string (null when none), for the load manager's hook.
char* ProxyTable_lookupCopy(LPCSTR access, LPCSTR hostPart);

// The fields of the Proxy Servers dialog, in the order of its controls.
struct ProxyServerFields {
    std::string ftp;      // control 142, ftp_proxy
    std::string http;     // control 143, http_proxy
    std::string wais;     // control 144, wais_proxy
    std::string gopher;   // control 145, gopher_proxy
    std::string exclude;  // control 146, Exclude
};
enum {
    IDD_PROXY_SERVERS = 220,
    IDC_PROXY_FTP = 142,
    IDC_PROXY_HTTP = 143,
    IDC_PROXY_WAIS = 144,
    IDC_PROXY_GOPHER = 145,
    IDC_PROXY_EXCLUDE = 146,
    IDC_PROXY_HELP = 157,
    PROXY_HELP_CONTEXT = 0xC037,
};
// What the dialog's constructor reads and its OK writes (then the table is rebuilt).
void ProxyServers_read(ProxyServerFields& fields);
void ProxyServers_apply(const ProxyServerFields& fields);
