// The "telnet", "rlogin" and "tn3270" protocols: the browser has no terminal
// of its own, so it starts the viewer program set up for the protocol.
#include "telnet.h"
#include "services.h"
#include "funnel.h"
#include "url.h"
#include "winmem.h"
#include "profile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kCaption[] = "Telnet/Rlogin/Tn3270";

LPCSTR settingsFile()
{
    return Shell_settingsFile();
}

// Takes over the block returned by the URL parser and frees it, so callers hold only a
// std::string. Null becomes an empty string.
std::string takeString(char* text)
{
    std::string result = text ? text : "";
    winmem_free(text);
    return result;
}

// An entry that is not set yields an empty string, which Telnet_load takes as "no viewer".
std::string viewer(LPCSTR key)
{
    char command[TELNET_VIEWER_LENGTH + 1];
    Profile_getString("Viewers", key, "", command, sizeof command, settingsFile());
    return command;
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What goes on the viewer's command line must stay one argument there: only
// the characters a host, a port and a user name are made of.
bool isSafe(const std::string& text, LPCSTR others)
{
    for (char c : text)
        if (!isLetterOrDigit(c) && !std::strchr(others, c))
            return false;
    return true;
}

void exclaim(const std::string& text)
{
    Funnel_MessageBox(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace


// Splits the host part into user, host and port, checks each one, and only then builds the
// viewer's command line. A load that wants its output in a stream is turned down first, since a
// live session yields no document.
int16_t Telnet_load(LPCSTR physical, ParentAnchor*, FormatAtom*, Stream* sink, int16_t, LPCSTR)
{
    if (sink) {
        Alert_show("Can't output a live session -- it has to be interactive");
        return ACCESS_NOT_AVAILABLE;
    }
    std::string access = takeString(Url_parse(physical, "file:", URL_ACCESS));
    std::string host = takeString(Url_parse(physical, "file:", URL_HOST));
    std::string user, port;
    // The user name is cut off before the port is looked for, so a colon in front of the '@' stays
    // with the user. "a:b@h:23" gives user "a:b", which the check below refuses because ':' is not
    // allowed there.
    if (size_t at = host.find('@'); at != std::string::npos) {
        user = host.substr(0, at);
        host.erase(0, at + 1);
    }
    bool hasPort = false;
    if (size_t colon = host.find(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.erase(colon);
        // "h:" counts as having no port, so no bare colon reaches the command line.
        hasPort = !port.empty();
    }
    // An empty port passes too, as it has no character outside the digits.
    bool digits = port.find_first_not_of("0123456789") == std::string::npos;
    // A host that starts with '-' would look like an option to the viewer.
    if (!isSafe(host, ".-") || (!host.empty() && host[0] == '-') || !digits || !isSafe(user, "._-"))
        return ACCESS_NOT_AVAILABLE;

    char text[300];
    if (!user.empty()) {
        std::snprintf(text, sizeof text, "When you are connected, log in as %s.", user.c_str());
        exclaim(text);
    }
    std::string command;
    // Only the rlogin viewer is given the user name as an argument; for the others the message
    // above is how the user learns it.
    if (access == "rlogin") {
        command = viewer("rlogin");
        if (!command.empty() && !user.empty())
            command += " -l " + user;
    } else if (access == "tn3270") {
        command = viewer("tn3270");
    }
    // Without a viewer of their own, rlogin and tn3270 fall back to the telnet one. The "-l"
    // option is not added then, because it is appended only to a configured rlogin command.
    if (command.empty())
        command = viewer("telnet");
    if (command.empty()) {
        std::snprintf(text, sizeof text, "You don't have viewer for the %s protocol set up.", access.c_str());
        exclaim(text);
        return TELNET_NO_VIEWER;
    }
    command += " " + host;
    if (hasPort)
        command += ":" + port;
    RunCommand(command.c_str());
    return ACCESS_HANDLED;
}
