// Client authorization: the challenges servers sent, per server and path
// template, the user names and passwords given per realm, and the
// Authorization header of a request.
#pragma once
#include "records.h"

#include <string>
#include <vector>

enum {
    AUTH_UNKNOWN = 0,
    AUTH_NONE = 1,
    AUTH_BASIC = 2,
    AUTH_PUBKEY = 3,
    AUTH_KERBEROS_V4 = 4,
    AUTH_KERBEROS_V5 = 5,
    AUTH_SCHEMES = 6,
};

struct AuthServer;

struct AuthSetup {
    AuthServer* server;
    char* pathTemplate;
    std::vector<int> offeredSchemes;
    AssocList parameters[AUTH_SCHEMES];  // by scheme code; 0 when not offered
    int16_t askAgain;
};

struct AuthRealm {
    char* name;
    char* userName;  // null until given
    char* password;  // null until given; kept in memory only
};

struct AuthServer {
    char* hostName;
    int port;
    std::vector<AuthSetup*> setups;
    std::vector<AuthRealm*> realms;
};

// 1 with `header` set to "Authorization: <scheme> <credentials>" (empty when
// no setup protects the path); 0 when a prompt was cancelled or the scheme
// cannot be answered.
int Auth_composeHeader(LPCSTR host, int port, LPCSTR path, std::string& header);
// The WWW-Authenticate values and WWW-Protection-Template (or null) of one
// reply to the document `address`.
void Auth_recordChallenge(const std::vector<std::string>& challenges, LPCSTR protectionTemplate, LPCSTR address);
// Counts the challenges recorded, so a reply can tell whether it brought one.
extern int authChallengesRecorded;
AuthSetup* Auth_findSetup(LPCSTR host, int port, LPCSTR path);
AuthServer* Auth_findServer(LPCSTR host, int port);

int Auth_schemeCode(LPCSTR word);
LPCSTR Auth_schemeName(int code);
int Auth_templateMatches(LPCSTR pathTemplate, LPCSTR path);
std::string Auth_templateOfPath(LPCSTR path);
AssocList Auth_parseParameters(LPCSTR text);
// The host and port of a host part ("host" or "host:port", 80 without one).
void Auth_splitHost(LPCSTR hostPart, std::string& host, int& port);
// Forgets every server, setup and realm.
void Auth_freeAll();
