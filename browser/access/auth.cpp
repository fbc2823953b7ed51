// Client authorization (Basic).
#include "auth.h"
#include "loadmgr.h"
#include "url.h"
#include "winmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Remembers which servers and paths asked for authorization and answers them with Basic
// credentials. Auth_recordChallenge turns a reply's challenges into a setup, found by host, port
// and path template; Auth_composeHeader finds that setup for a later request, chooses a scheme and
// builds the header from the realm's user name and password, prompting when needed. Realms hang on
// the server, so its setups share one login per realm name. askAgain links the two calls: a
// repeated challenge raises it, a composed header lowers it.
int authChallengesRecorded = 0;

namespace {

std::vector<AuthServer*> g_servers;

// Indexed by the AUTH_ codes, so the rows must keep the order of that enum. Auth_schemeCode
// compares the word; the name goes into the header.
const struct {
    LPCSTR word;
    LPCSTR name;
} kSchemes[AUTH_SCHEMES] = {
    {"", "UNKNOWN"},      {"NONE", "None"},             {"BASIC", "Basic"},
    {"PUBKEY", "Pubkey"}, {"KERBEROSV4", "KerberosV4"}, {"KERBEROSV5", "KerberosV5"},
};

// Port 0 or below counts as 80, both when storing and when searching, so either way of giving the
// default port reaches the same server.
int effectivePort(int port) { return port > 0 ? port : 80; }

AuthServer* Auth_newServer(LPCSTR host, int port)
{
    AuthServer* server = new AuthServer{};
    server->hostName = Str_duplicate(host ? host : "");
    server->port = effectivePort(port);
    g_servers.push_back(server);
    return server;
}

void freeParameters(AuthSetup* setup)
{
    for (AssocList& list : setup->parameters) {
        if (list)
            AssocList_delete(list);
        list = nullptr;
    }
}

// Takes over the lists of `parameters`.
void Auth_setParameters(AuthSetup* setup, AssocList parameters[AUTH_SCHEMES])
{
    freeParameters(setup);
    for (int code = 0; code < AUTH_SCHEMES; ++code)
        setup->parameters[code] = parameters[code];
}

AuthSetup* Auth_newSetup(AuthServer* server, LPCSTR pathTemplate, const std::vector<int>& offered,
                         AssocList parameters[AUTH_SCHEMES])
{
    AuthSetup* setup = new AuthSetup{};
    setup->server = server;
    setup->pathTemplate = Str_duplicate(pathTemplate);
    setup->offeredSchemes = offered;
    Auth_setParameters(setup, parameters);
    // A new setup prompts by default; Auth_recordChallenge lowers the flag when the realm is
    // already known.
    setup->askAgain = 1;
    server->setups.push_back(setup);
    return setup;
}

AuthRealm* Auth_findRealm(AuthServer* server, LPCSTR name)
{
    for (AuthRealm* realm : server->realms)
        if (realm->name && std::strcmp(realm->name, name) == 0)
            return realm;
    return nullptr;
}

AuthRealm* Auth_findOrAddRealm(AuthServer* server, LPCSTR name, bool* added)
{
    *added = false;
    if (AuthRealm* realm = Auth_findRealm(server, name))
        return realm;
    AuthRealm* realm = new AuthRealm{Str_duplicate(name), nullptr, nullptr};
    server->realms.push_back(realm);
    *added = true;
    return realm;
}

LPCSTR realmOf(AuthSetup* setup, int code)
{
    AssocList list = code > 0 && code < AUTH_SCHEMES ? setup->parameters[code] : nullptr;
    return list ? AssocList_lookup(list, "realm") : nullptr;
}

void forgetText(char** text)
{
    if (*text) {
        // SecureZeroMemory is not optimised away, as a plain memset just before a free may be.
        SecureZeroMemory(*text, std::strlen(*text));
        winmem_free(*text);
    }
    *text = nullptr;
}

// 1 with `credentials` set; 0 after a cancelled prompt.
int Auth_composeCredentials(AuthSetup* setup, std::string& credentials)
{
    credentials.clear();
    LPCSTR realmName = realmOf(setup, AUTH_BASIC);
    if (!realmName)
        return 1;
    AuthServer* server = setup->server;
    bool added;
    AuthRealm* realm = Auth_findOrAddRealm(server, realmName, &added);
    if (added || setup->askAgain) {
        LPCSTR host = server->hostName && *server->hostName ? server->hostName : "??";
        std::string question = added ? "Document is protected.\nEnter username for realm \"" : "Enter username for realm \"";
        question += realmName;
        question += "\" at ";
        question += host;
        question += ": ";
        char* user = Prompt_ask(question.c_str(), added ? nullptr : realm->userName);
        if (!user)
            return 0;
        char* password = Prompt_password("Enter password to authenticate yourself: ");
        // Both answers are collected before the realm is touched, so a cancel here leaves the
        // earlier user name and password in place.
        if (!password) {
            winmem_free(user);
            return 0;
        }
        winmem_free(realm->userName);
        realm->userName = user;
        forgetText(&realm->password);
        realm->password = password;
    }
    std::string plain = realm->userName ? realm->userName : "";
    plain += ':';
    plain += realm->password ? realm->password : "";
    size_t n = plain.size();
    // Base64 turns each 3 bytes, or part of 3, into 4 characters, and one more is for the
    // terminator: "joe:pw" has n = 6 and needs 4 * 2 + 1 = 9, while n = 7 needs 13.
    std::vector<char> encoded(4 * ((n + 2) / 3) + 1);
    Base64_encode((const unsigned char*)plain.data(), (int)n, encoded.data());
    credentials = encoded.data();
    SecureZeroMemory(&plain[0], plain.size());
    SecureZeroMemory(encoded.data(), encoded.size());
    return 1;
}

int Auth_chooseScheme(AuthSetup* setup)
{
    // The order of this list decides, not the server's: Basic wins whenever it was offered. Offers
    // {3, 2} give 2; {3} alone gives 3, which Auth_composeHeader turns down with an alert.
    for (int code : {AUTH_BASIC, AUTH_PUBKEY, AUTH_KERBEROS_V4, AUTH_KERBEROS_V5})
        for (int offered : setup->offeredSchemes)
            if (offered == code)
                return code;
    return AUTH_BASIC;
}

} // namespace

int Auth_schemeCode(LPCSTR word)
{
    if (!word)
        return AUTH_UNKNOWN;
    // The longer words first: "KERBEROSV4" must not be taken for a shorter one.
    for (int code = AUTH_SCHEMES - 1; code > 0; --code) {
        // The word must be at least as long as the table's. "basic" has 5 letters, too few for the
        // 10, 10 and 6 of codes 5, 4 and 3, and matches code 2.
        int length = (int)std::strlen(kSchemes[code].word);
        if ((int)std::strlen(word) >= length && Str_caseCompareN(word, kSchemes[code].word, length) == 0)
            return code;
    }
    return AUTH_UNKNOWN;
}

LPCSTR Auth_schemeName(int code)
{
    return code >= 0 && code < AUTH_SCHEMES ? kSchemes[code].name : "SCHEME-ERROR";
}

int Auth_templateMatches(LPCSTR pathTemplate, LPCSTR path)
{
    if (!pathTemplate || !path)
        return 0;
    const char* t = pathTemplate;
    const char* p = path;
    while (*t && *t == *p) {
        ++t;
        ++p;
    }
    if (!*t && !*p)
        return 1;
    if (*t != '*')
        return 0;
    size_t tail = std::strlen(t + 1), rest = std::strlen(p);
    return rest >= tail && std::strcmp(p + rest - tail, t + 1) == 0;
}

std::string Auth_templateOfPath(LPCSTR path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash)
        return "*";
    return std::string(path, slash + 1) + "*";
}

AssocList Auth_parseParameters(LPCSTR text)
{
    AssocList list = WList_new();
    if (!list || !text)
        return list;
    const char* p = text;
    int position = 0;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        // Unnamed items are stored under their place in the text, and named ones count too:
        // realm="My Docs", x gives realm = My Docs and 2 = x.
        ++position;
        const char* itemEnd = p;
        while (*itemEnd && *itemEnd != ',' && *itemEnd != '=')
            ++itemEnd;
        if (*itemEnd == '=') {
            std::string name(p, itemEnd);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
            p = itemEnd + 1;
            while (*p == ' ' || *p == '\t')
                ++p;
            std::string value;
            // Inside quotes, commas and blanks belong to the value. An unclosed quote takes the
            // rest of the text.
            if (*p == '"') {
                const char* close = std::strchr(p + 1, '"');
                value.assign(p + 1, close ? close : p + std::strlen(p));
                p = close ? close + 1 : p + std::strlen(p);
                while (*p == ' ' || *p == '\t')
                    ++p;
                // Left in place, this comma would be read as an empty unnamed item and shift the
                // later positions.
                if (*p == ',')
                    ++p;
            } else {
                const char* comma = std::strchr(p, ',');
                value.assign(p, comma ? comma : p + std::strlen(p));
                while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                    value.pop_back();
                p = comma ? comma + 1 : p + std::strlen(p);
            }
            AssocList_add(list, name.c_str(), value.c_str());
        } else {
            std::string value(p, itemEnd);
            char number[16];
            std::snprintf(number, sizeof number, "%d", position);
            AssocList_add(list, number, value.c_str());
            p = *itemEnd ? itemEnd + 1 : itemEnd;
        }
    }
    return list;
}

void Auth_splitHost(LPCSTR hostPart, std::string& host, int& port)
{
    host = hostPart ? hostPart : "";
    port = 80;
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
        // "h:8080" gives 8080; for "h:" or "h:x" atoi returns 0 and the port falls back to 80.
        int value = std::atoi(host.c_str() + colon + 1);
        port = value > 0 ? value : 80;
        host.erase(colon);
    }
}

AuthServer* Auth_findServer(LPCSTR host, int port)
{
    port = effectivePort(port);
    for (AuthServer* server : g_servers)
        if (server->port == port && std::strcmp(server->hostName, host ? host : "") == 0)
            return server;
    return nullptr;
}

AuthSetup* Auth_findSetup(LPCSTR host, int port, LPCSTR path)
{
    AuthServer* server = Auth_findServer(host, port);
    if (!server)
        return nullptr;
    // Setups are tried in the order they were recorded and the first match wins, even if a later
    // template is narrower.
    for (AuthSetup* setup : server->setups)
        if (Auth_templateMatches(setup->pathTemplate, path ? path : ""))
            return setup;
    return nullptr;
}

void Auth_recordChallenge(const std::vector<std::string>& challenges, LPCSTR protectionTemplate, LPCSTR address)
{
    std::vector<int> offered;
    AssocList parameters[AUTH_SCHEMES] = {};
    int last = AUTH_UNKNOWN;
    for (const std::string& challenge : challenges) {
        size_t blank = challenge.find(' ');
        if (blank == std::string::npos)
            continue;
        int code = Auth_schemeCode(challenge.substr(0, blank).c_str());
        if (code == AUTH_UNKNOWN)
            continue;
        offered.push_back(code);
        // A scheme named twice keeps the parameters of its last challenge; the earlier list is
        // deleted before its pointer is overwritten.
        if (parameters[code])
            AssocList_delete(parameters[code]);
        parameters[code] = Auth_parseParameters(challenge.c_str() + blank + 1);
        last = code;
    }
    if (last == AUTH_UNKNOWN || !address)
        return;

    ++authChallengesRecorded;
    char* hostPart = Url_parse(address, "", URL_HOST);
    char* path = Url_parse(address, "", URL_PATH | URL_PUNCTUATION);
    std::string host;
    int port;
    Auth_splitHost(hostPart, host, port);
    LPCSTR docPath = path ? path : "";
    if (AuthSetup* setup = Auth_findSetup(host.c_str(), port, docPath)) {
        Auth_setParameters(setup, parameters);
        setup->offeredSchemes = offered;
        // A path already covered was challenged again, so the next request prompts. The setup
        // keeps its path template, and protectionTemplate goes unused.
        setup->askAgain = 1;
    } else {
        AuthServer* server = Auth_findServer(host.c_str(), port);
        if (!server)
            server = Auth_newServer(host.c_str(), port);
        std::string pathTemplate = protectionTemplate ? protectionTemplate : Auth_templateOfPath(docPath);
        AuthSetup* made = Auth_newSetup(server, pathTemplate.c_str(), offered, parameters);
        LPCSTR realm = realmOf(made, last);
        // A realm already on this server is reused with whatever login it holds, so a second
        // directory of the same realm causes no new prompt.
        if (realm && Auth_findRealm(server, realm))
            made->askAgain = 0;
    }
    winmem_free(hostPart);
    winmem_free(path);
}

int Auth_composeHeader(LPCSTR host, int port, LPCSTR path, std::string& header)
{
    header.clear();
    AuthSetup* setup = Auth_findSetup(host, port, path);
    if (!setup)
        return 1;
    int scheme = Auth_chooseScheme(setup);
    if (scheme != AUTH_BASIC) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "This client doesn't know how to compose authentication information for scheme \"%s\"",
                      Auth_schemeName(scheme));
        Alert_show(text);
        return 0;
    }
    std::string credentials;
    if (!Auth_composeCredentials(setup, credentials))
        return 0;
    // Lowered only once the credentials exist. A cancelled prompt returns above and leaves a
    // raised flag up, so the next request asks again.
    setup->askAgain = 0;
    header = "Authorization: ";
    header += Auth_schemeName(scheme);
    header += ' ';
    header += credentials;
    return 1;
}

void Auth_freeAll()
{
    for (AuthServer* server : g_servers) {
        // Setups and realms go before their server, whose vectors list them.
        for (AuthSetup* setup : server->setups) {
            freeParameters(setup);
            winmem_free(setup->pathTemplate);
            delete setup;
        }
        for (AuthRealm* realm : server->realms) {
            winmem_free(realm->name);
            winmem_free(realm->userName);
            forgetText(&realm->password);
            delete realm;
        }
        winmem_free(server->hostName);
        delete server;
    }
    g_servers.clear();
}
