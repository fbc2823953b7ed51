// The FTP client.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "ftp.h"
#include "ftpres.h"
// Element numbers of the HTML tables; the header only, since the document
// engine links this library and not the other way round.
#include "../document/htmldtd.h"
#include "file.h"
#include "format.h"
#include "funnel.h"
#include "gopher.h"
#include "loadstate.h"
#include "net.h"
#include "services.h"
#include "url.h"
#include "winmem.h"
#include "profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum {
    FTP_PORT = 21,
    REPLY_LINE_SIZE = 256,     // 255 characters and the NUL
    LISTING_READ_SIZE = 2048,
    LISTING_LINE_LIMIT = 512,
    EMAIL_LENGTH = 80,
    STRANGERS_REFUSED = 16,    // connections from other hosts an active accept turns away
};

// One logged-in control connection, a node of the list at g_connections. It stays open between
// loads so that the next address on the same server can use it. Once linked it is taken out and
// freed by closeConnection(), together with its `user` string.
struct FtpConnection {
    FtpConnection* next;
    uint32_t address;   // network order; the key of reuse, with the port and the user
    uint16_t port;      // network order
    char* user;         // winmem string, "" for an anonymous login
    int control;        // handle form: socket + 10
    // The mode openData() settled on last: 1 after a usable PASV reply, 0 when it turned to PORT.
    // FtpAccess_load() reads it to know whether it must still accept the data connection.
    int16_t passive;
    // Set by logIn() from the SYST reply. It chooses LIST over NLST and decides how the lines of a
    // listing are read.
    int16_t unixServer;
};

// A password kept in memory until FtpAccess_closeAll(). Host and user together are the key; the
// host is compared without regard to case, the user exactly.
struct Remembered {
    std::string host;
    std::string user;
    std::string password;
};

// Each hook may be null, so every call through this table is preceded by a test.
FtpHooks g_hooks;
FtpConnection* g_connections;
// The connection that response() writes to and reads for. closeConnection() sets it to null when
// that connection goes, so it must not be used after a negative status from command() without a
// new getConnection().
FtpConnection* g_current;
// The text of the last reply, all its lines together, without the code on lines that carry it. The
// login error box and the SYST test use it.
std::string g_replyText;
// The last line read from the control connection, code included. Ftp_passivePort() is given this
// and not g_replyText, so it must run before another reply is read.
char g_line[REPLY_LINE_SIZE];
SOCKET g_listener = INVALID_SOCKET;
// There is one data socket and one listener for the whole client, so one transfer runs at a time.
SOCKET g_data = INVALID_SOCKET;
char g_portCommand[64];
int g_passivePort;
std::vector<Remembered> g_passwords;
// Allocated by the first listing, then kept for later ones until FtpAccess_closeAll().
char* g_listingBuffer;

// Copies the parsed part and frees the winmem string, so callers have nothing to release. A null
// result becomes an empty string.
std::string partOf(LPCSTR address, int wanted)
{
    char* part = Url_parse(address, "", wanted);
    std::string text = part ? part : "";
    winmem_free(part);
    return text;
}

bool hasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The writes go through a volatile pointer because the compiler could otherwise drop stores to
// memory that is about to be given up. They must come before clear(), after which the loop would
// find no characters.
void wipe(std::string& secret)
{
    for (char& c : secret)
        *(volatile char*)&c = 0;
    secret.clear();
}

LPCSTR settingsFile()
{
    return Shell_settingsFile();
}

std::string loadText(UINT id, LPCSTR fallback) { return Shell_loadString(id, fallback); }

// A failed socket call: its negated error, never 0.
int failure(LPCSTR call)
{
    int status = Net_reportFailure(call);
    // Callers test for `< 0`, so a zero or positive result is replaced; otherwise a failed call
    // would pass for success.
    return status < 0 ? status : -WSAECONNABORTED;
}

void closeSocket(SOCKET* s)
{
    if (*s == INVALID_SOCKET)
        return;
    ws11_closesocket(*s);
    // A later socket may be given the same number, so the input kept under this handle is dropped
    // along with the socket. This needs the old value of *s, which is why the reset comes last.
    Net_forgetInput((int)*s + FORMAT_HANDLE_SOCKET);
    *s = INVALID_SOCKET;
}

// The data socket and the listener of active mode, after a transfer or
// when none follows.
void closeData()
{
    closeSocket(&g_data);
    closeSocket(&g_listener);
}

// Closes the socket, unlinks the node and frees it. The pointer is dead afterwards for every
// holder; g_current is the one copy cleared here.
void closeConnection(FtpConnection* connection)
{
    if (!connection)
        return;
    ws11_closesocket((SOCKET)(connection->control - FORMAT_HANDLE_SOCKET));
    Net_forgetInput(connection->control);
    // `link` points at the pointer that leads to the node, so the head of the list and a later
    // node are unlinked by the same assignment.
    for (FtpConnection** link = &g_connections; *link; link = &(*link)->next)
        if (*link == connection) {
            *link = connection->next;
            break;
        }
    if (g_current == connection)
        g_current = nullptr;
    winmem_free(connection->user);
    winmem_free(connection);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One line of the control connection into g_line: at most 254 characters
// and the line feed; the rest of a longer line is read and dropped. False
// at the end of the data.
bool readLine()
{
    int n = 0;
    for (;;) {
        // Reads from whichever input was bound last with Net_bindInput(), not from a socket passed
        // in. The control handle must therefore be bound before any reply is read.
        int c = Net_getCharacter(0);
        if (c == -1)
            return false;
        if (c == '\n')
            break;
        // n stops at 254, which leaves index 254 for the line feed and 255 for the NUL. A carriage
        // return is stored like any other character.
        if (n < REPLY_LINE_SIZE - 2)
            g_line[n++] = (char)c;
    }
    g_line[n++] = '\n';
    g_line[n] = '\0';
    return true;
}

// Writes `command` (unless null) and reads the reply: its class 1 to 5, or
// a negative status.
int response(const std::string* command)
{
    // Covers the case where an earlier command lost the connection and closed it.
    if (!g_current)
        return FTP_NO_CONNECTION;
    g_replyText.clear();
    if (command) {
        SOCKET s = (SOCKET)(g_current->control - FORMAT_HANDLE_SOCKET);
        if (ws11_send(s, command->data(), (int)command->size(), 0) == SOCKET_ERROR) {
            // The error is fetched before closeConnection(), whose own socket call could replace
            // it.
            int error = ws11_WSAGetLastError();
            closeConnection(g_current);
            return -(error ? error : WSAECONNABORTED);
        }
    }
    int code = 0;
    char separator = ' ';
    // Reads lines until one ends the reply. With "230-Welcome", "200 files here" and "230 Done",
    // the first sets code 230 and separator '-'; the second has another code, so the separator
    // stays '-'; the third has code 230 and a blank, which ends the loop.
    for (bool first = true;; first = false) {
        if (!readLine()) {
            std::snprintf(g_line, sizeof g_line, "000 *** TCP read error on response\n");
            closeConnection(g_current);
            return FTP_READ_ERROR;
        }
        // The tests run left to right and stop at the first failure, so a line of one or two
        // characters is not read beyond its NUL.
        bool numbered = isDigit(g_line[0]) && isDigit(g_line[1]) && isDigit(g_line[2]);
        int lineCode = numbered ? (g_line[0] - '0') * 100 + (g_line[1] - '0') * 10 + (g_line[2] - '0') : 0;
        if (first) {
            code = lineCode;
            separator = numbered ? g_line[3] : ' ';
        } else if (numbered && lineCode == code) {
            // Only the first line's code ends a multi-line reply: a text
            // line that starts with other digits is part of it.
            separator = g_line[3];
        }
        // The text of a reply line begins after its code and separator.
        if (numbered && lineCode == code)
            g_replyText += std::strlen(g_line) > 4 ? g_line + 4 : "";
        else
            g_replyText += g_line;
        if (separator != '-')
            break;
    }
    // Code 421 announces that the server is closing the control connection, so this end is closed
    // too and the next getConnection() makes a new one.
    if (code == 421) {
        closeConnection(g_current);
        return FTP_LOST_CONNECTION;
    }
    return code / 100;
}

int command(const std::string& text)
{
    return response(&text);
}

std::string rememberedPassword(const std::string& host, const std::string& user, bool* known)
{
    for (const Remembered& entry : g_passwords)
        if (Str_caseCompare(entry.host.c_str(), host.c_str()) == 0 && entry.user == user) {
            *known = true;
            return entry.password;
        }
    *known = false;
    return std::string();
}

// A later password for the same host and user replaces the earlier one, which is wiped first. So
// there is at most one entry for each pair, and the lookup can stop at the first match.
void rememberPassword(const std::string& host, const std::string& user, const std::string& password)
{
    for (Remembered& entry : g_passwords)
        if (Str_caseCompare(entry.host.c_str(), host.c_str()) == 0 && entry.user == user) {
            wipe(entry.password);
            entry.password = password;
            return;
        }
    g_passwords.push_back({host, user, password});
}

std::string emailAddress()
{
    // EMAIL_LENGTH characters and the NUL.
    char email[EMAIL_LENGTH + 1] = "";
    Profile_getString("Main", "E-mail", "", email, sizeof email, settingsFile());
    return email;
}

// The login on a new control connection; the control handle or a negative status.
int logIn(const std::string& user, const std::string& host)
{
    // The server speaks first on a new connection, so its greeting is read before anything is
    // sent. Each later step looks at the class left by the one before: 2 from the greeting leads
    // to USER, 3 from USER leads to PASS, and a server that answers USER with 2 gets no PASS.
    int status = response(nullptr);
    if (status == 2)
        status = command(user.empty() ? std::string("USER anonymous\r\n") : "USER " + user + "\r\n");
    if (status == 3) {
        bool known = false;
        std::string password = user.empty() ? std::string() : rememberedPassword(host, user, &known);
        // Anonymous logins send the e-mail address as the password. A named user for whom nothing
        // is remembered, for instance after the dialog gave no answer, gets the same.
        if (!known)
            password = emailAddress();
        std::string pass = "PASS " + password + "\r\n";
        // `password` and `pass` each hold a copy of the secret, so each is wiped as soon as it has
        // served.
        wipe(password);
        status = command(pass);
        wipe(pass);
    }
    if (status < 0)
        return status;
    if (status != 2) {
        Funnel_MessageBox(nullptr, g_replyText.c_str(), "FTP Server Login Error", MB_ICONHAND);
        closeConnection(g_current);
        return FTP_LOGIN_FAILED;
    }
    // Binary type, so that the bytes of a file arrive unchanged. A refusal is passed over; a
    // negative status, which means the connection is gone, ends the login.
    status = command("TYPE I\r\n");
    if (status < 0)
        return status;
    status = command("SYST\r\n");
    if (status < 0)
        return status;
    // A reply such as "215 UNIX Type: L8" leaves "UNIX Type: L8" in g_replyText, because
    // response() takes off the code and the blank.
    if (status == 2 && Str_caseCompareN(g_replyText.c_str(), "UNIX", 4) == 0)
        g_current->unixServer = 1;
    return g_current->control;
}

// The control connection for the address, reused or made and logged in: its
// handle or a negative status.
int getConnection(LPCSTR address)
{
    if (!address || !*address)
        return FTP_EMPTY_ADDRESS;
    std::string hostPart = partOf(address, URL_HOST);
    std::string user, host = hostPart, password;
    bool hasPassword = false;
    // The last '@' divides user from host and the first ':' divides user from password.
    // "ann:p@q@host" gives user "ann", password "p@q" and host "host".
    size_t at = hostPart.rfind('@');
    if (at != std::string::npos) {
        user = hostPart.substr(0, at);
        host = hostPart.substr(at + 1);
        size_t colon = user.find(':');
        if (colon != std::string::npos) {
            password = user.substr(colon + 1);
            user.erase(colon);
            // Kept apart from the password itself, so that "ann:@host" counts as an empty password
            // given and not as none.
            hasPassword = true;
        }
    }
    // Stored before the connection is looked up or made, because logIn() takes its password from
    // this store and the dialog below is skipped for a known user.
    if (hasPassword)
        rememberPassword(host, user, password);
    wipe(password);

    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_port = htons(FTP_PORT);
    int16_t parsed = Net_parseInetAddress(&server, host.c_str());
    if (parsed < 0)
        return parsed;

    for (FtpConnection* c = g_connections; c; c = c->next)
        if (c->address == server.sin_addr.s_addr && c->port == server.sin_port && user == c->user) {
            g_current = c;
            // The input may still be bound to another server's connection, whose replies would
            // then be read for this one.
            Net_bindInput(c->control);
            return c->control;
        }

    // A named user without a password is asked for one before connecting.
    if (!user.empty()) {
        bool known = false;
        std::string remembered = rememberedPassword(host, user, &known);
        // Only `known` matters here; the copy of the password is wiped at once.
        wipe(remembered);
        if (!known && g_hooks.loginDialog) {
            char* typed = g_hooks.loginDialog(user.c_str());
            if (typed) {
                std::string answer = typed;
                // The dialog's string belongs to this function, which wipes it in place before
                // freeing it.
                for (char* p = typed; *p; ++p)
                    *(volatile char*)p = 0;
                winmem_free(typed);
                // A line break would end the PASS command early and turn the rest of the password
                // into a command of its own.
                if (hasLineBreak(answer)) {
                    wipe(answer);
                    return FTP_BAD_ADDRESS;
                }
                rememberPassword(host, user, answer);
                wipe(answer);
            }
        }
    }

    // Zeroed, so `passive` and `unixServer` start at 0 until openData() and logIn() set them.
    // Until the node is linked, each failure below has to free it and its user string by hand.
    FtpConnection* connection = (FtpConnection*)winmem_allocZeroed(1, sizeof(FtpConnection));
    if (!connection)
        return FTP_LOGIN_FAILED;
    connection->user = Str_duplicate(user.c_str());
    if (!connection->user) {
        winmem_free(connection);
        return FTP_LOGIN_FAILED;
    }
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        int status = failure("socket");
        winmem_free(connection->user);
        winmem_free(connection);
        return status;
    }
    std::string shown = host.substr(0, host.find(':'));
    Status_setText((loadText(IDS_FTP_CONNECTING, "Connecting to FTP server ") + "\"" + shown + "\"...").c_str());
    if (ws11_connect(s, (const sockaddr*)&server, sizeof server) != 0) {
        // The status is taken before the socket is closed, since closing could change the last
        // error.
        int status = failure("connect");
        ws11_closesocket(s);
        winmem_free(connection->user);
        winmem_free(connection);
        g_current = nullptr;
        return status;
    }
    connection->address = server.sin_addr.s_addr;
    connection->port = server.sin_port;
    connection->control = (int)s + FORMAT_HANDLE_SOCKET;
    // The node is linked after the connect has succeeded and before the login, so that logIn() and
    // response() can find it as g_current and dispose of it through closeConnection() when the
    // login fails.
    connection->next = g_connections;
    g_connections = connection;
    g_current = connection;
    Net_bindInput(connection->control);
    return logIn(user, host);
}

// The listening socket of active mode and its PORT command; 0 or a negative status.
int listenSocket()
{
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return failure("socket for master socket");
    sockaddr_in local = {};
    int length = sizeof local;
    int status = 0;
    // The local address of the control connection is the one by which this host reaches the
    // server, so the listener is bound to it and PORT names it.
    if (getsockname((SOCKET)(g_current->control - FORMAT_HANDLE_SOCKET), (sockaddr*)&local, &length) != 0)
        status = failure("getsockname");
    // Port 0 lets the system choose a free port. The second getsockname() below reads which one it
    // was.
    local.sin_port = 0;
    if (!status && bind(s, (const sockaddr*)&local, sizeof local) != 0)
        status = failure("bind");
    // getsockname() overwrites the length, so it is set again before the next call.
    length = sizeof local;
    if (!status && getsockname(s, (sockaddr*)&local, &length) != 0)
        status = failure("getsockname");
    if (!status && g_listener != INVALID_SOCKET) {
        if (ws11_closesocket(g_listener) != 0)
            status = failure("close master socket");
        g_listener = INVALID_SOCKET;
    }
    if (!status && listen(s, 1) != 0)
        status = failure("listen");
    if (status) {
        ws11_closesocket(s);
        return status;
    }
    const unsigned char* a = (const unsigned char*)&local.sin_addr;
    int port = ntohs(local.sin_port);
    // The port is sent as high and low byte: 50000 becomes 195,80, since 195 * 256 + 80 = 50000.
    // The two %c print the carriage return and line feed that end the command.
    std::snprintf(g_portCommand, sizeof g_portCommand, "PORT %d,%d,%d,%d,%d,%d%c%c", a[0], a[1], a[2], a[3],
                  port >> 8, port & 0xFF, 13, 10);
    g_listener = s;
    return 0;
}

// One attempt at a data connection on the current control connection: 0,
// a negative status (another attempt may follow), or with `final` set the
// negated class of a refused PORT.
int openData(bool* final)
{
    *final = false;
    // Passive mode is asked for first. A refusal or a reply without a usable port leads to active
    // mode below; a negative status means the connection is lost and is returned for another
    // attempt.
    int status = command("PASV\r\n");
    if (status < 0)
        return status;
    int port = 0;
    if (status == 2 && Ftp_passivePort(g_line, &port)) {
        g_passivePort = port;
        g_current->passive = 1;
        g_data = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (g_data == INVALID_SOCKET)
            return failure("socket for data socket");
        Status_setText("Making data connection...");
        sockaddr_in server = {};
        server.sin_family = AF_INET;
        // Just the port comes from the PASV reply. The address is that of the control connection,
        // whatever address the reply names.
        server.sin_addr.s_addr = g_current->address;
        server.sin_port = htons((u_short)port);
        if (ws11_connect(g_data, (const sockaddr*)&server, sizeof server) != 0) {
            status = failure("connect for data");
            closeSocket(&g_data);
            return status;
        }
        return 0;
    }
    g_current->passive = 0;
    status = listenSocket();
    if (status < 0)
        return status;
    status = command(g_portCommand);
    // With PORT accepted, g_data is still invalid here. The server connects once it has a transfer
    // command, and acceptData() fills g_data then.
    if (status == 2)
        return 0;
    closeSocket(&g_listener);
    if (status >= 0) {
        *final = true;
        return -status;
    }
    return status;
}

// The server's connection to the listener; connections from other hosts
// are closed unread. The listener is closed afterwards.
int acceptData(uint32_t serverAddress)
{
    int status = 0;
    for (int strangers = 0;; ++strangers) {
        sockaddr_in peer = {};
        int length = sizeof peer;
        SOCKET s = ws11_accept(g_listener, (sockaddr*)&peer, &length);
        if (s == INVALID_SOCKET) {
            int error = ws11_WSAGetLastError();
            status = -(error ? error : WSAECONNABORTED);
            break;
        }
        if (peer.sin_addr.s_addr == serverAddress) {
            g_data = s;
            break;
        }
        ws11_closesocket(s);
        // The count bounds the loop: with `strangers` at 15 the sixteenth foreign connection has
        // just been closed, and the wait ends with an error.
        if (strangers + 1 >= STRANGERS_REFUSED) {
            status = -WSAECONNREFUSED;
            break;
        }
    }
    closeSocket(&g_listener);
    return status;
}

// The structured calls of a directory page.
struct Page {
    Stream* stream;
    const StructuredStreamClass* calls;

    void start(int element, LPCSTR href = nullptr)
    {
        // Both arrays are indexed by attribute number and start out empty, so an element without a
        // link is passed with no attribute present.
        BOOL present[HTML_MAX_ATTRIBUTES] = {};
        LPCSTR values[HTML_MAX_ATTRIBUTES] = {};
        if (href) {
            present[HTML_A_HREF] = TRUE;
            values[HTML_A_HREF] = href;
        }
        if (calls->start_element)
            calls->start_element(stream, element, present, values);
    }
    void end(int element)
    {
        if (calls->end_element)
            calls->end_element(stream, element);
    }
    void text(const std::string& text)
    {
        if (calls->base.put_string)
            calls->base.put_string(stream, text.c_str());
    }
    void icon(LPCSTR name)
    {
        if (g_hooks.Html_appendIcon)
            g_hooks.Html_appendIcon(stream, name);
    }
};

// The number a size word gives, read as far as it is a number.
long sizeValue(const char* word)
{
    return std::strtol(word, nullptr, 10);
}

// A name as it stands in a link of a directory page: bytes that would end
// or change an address are escaped.
std::string escapedName(const std::string& name)
{
    // '%' is not in this list, so a name that holds one survives decoding: "50% off" becomes
    // "50%25%20off". '?' and '#' are escaped too, as they would start another part of the address.
    static const char kept[] = "/-._~!$&'()*+,;=:@";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c && std::strchr(kept, c))) {
            out += (char)c;
        } else {
            char hex[4];
            // `c` is unsigned, so a byte above 127 prints as two digits and fits the four
            // characters of `hex`.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

bool isMonth(const std::string& word)
{
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() != 3)
        return false;
    for (const char* month : months)
        if (Str_caseCompare(word.c_str(), month) == 0)
            return true;
    return false;
}

bool isDay(const std::string& word)
{
    return !word.empty() && word.size() <= 2 && std::all_of(word.begin(), word.end(), isDigit);
}

// "12:00", "12:00:59" or a year.
bool isTimeOrYear(const std::string& word)
{
    if (word.size() == 4 && std::all_of(word.begin(), word.end(), isDigit))
        return true;
    size_t colon = word.find(':');
    return colon != std::string::npos && colon > 0 && colon <= 2 && word.size() >= colon + 3 &&
           std::all_of(word.begin(), word.end(), [](char c) { return isDigit(c) || c == ':'; });
}

// The name of a Unix listing line: everything after its date and time (the
// month, day and time or year that follow the size), blanks within it
// kept; and the size, the word before the date. False when the line has no
// such date.
bool unixListingName(const std::string& line, std::string& name, std::string& size)
{
    struct Field {
        size_t start, end;
    };
    std::vector<Field> fields;
    // Ten fields are enough for the search below, which then looks for the month at indexes 4 to
    // 6. The name may hold more blanks, since it is cut from the line by position and not put
    // together from fields.
    for (size_t at = 0; at < line.size() && fields.size() < 10;) {
        size_t start = line.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        size_t end = line.find(' ', start);
        if (end == std::string::npos)
            end = line.size();
        fields.push_back({start, end});
        at = end;
    }
    auto word = [&](size_t i) { return line.substr(fields[i].start, fields[i].end - fields[i].start); };
    // Mode, links, owner and size come first (the group may be missing).
    for (size_t i = 4; i + 3 < fields.size(); ++i)
        if (isMonth(word(i)) && isDay(word(i + 1)) && isTimeOrYear(word(i + 2))) {
            name = line.substr(fields[i + 3].start);
            size = word(i - 1);
            return true;
        }
    return false;
}

// `path` is the directory as the address writes it, `name` as the server knows it.
int readListing(Anchor* anchor, const std::string& address, const std::string& path, const std::string& name,
                FormatAtom* format, Stream* sink)
{
    Stream* stream = g_hooks.Html_newPresentation ? g_hooks.Html_newPresentation(anchor, format, sink) : nullptr;
    if (!g_listingBuffer)
        g_listingBuffer = (char*)winmem_alloc(LISTING_READ_SIZE);
    if (!stream || !stream->isa || !g_listingBuffer) {
        if (stream && stream->isa && stream->isa->free)
            stream->isa->free(stream);
        closeSocket(&g_data);
        // The transfer command has already been accepted, so its closing reply is still to come.
        // It is read here, or the next command on this connection would take it for its own
        // answer.
        response(nullptr);
        return ACCESS_NOT_AVAILABLE;
    }
    bool unixServer = g_current->unixServer != 0;
    // The cast relies on the presentation hook returning a structured stream, whose method table
    // begins with the plain stream's.
    Page page = {stream, (const StructuredStreamClass*)stream->isa};
    page.start(HTML_TITLE);
    page.text("FTP Directory of " + (address.size() > 5 ? address.substr(5) : std::string()));
    page.end(HTML_TITLE);
    page.start(HTML_H1);
    page.text(name);
    page.end(HTML_H1);
    std::string parent = Ftp_parentLink(path);
    if (!parent.empty()) {
        page.start(HTML_A, parent.c_str());
        page.text("Up to Parent Directory");
        page.end(HTML_A);
    }
    int list = unixServer ? HTML_DL : HTML_UL;
    page.start(list);

    std::string line;
    int lines = 0;
    bool dropNext = false;
    int position = 0, end = 0;
    auto handle = [&]() {
        if (lines % 10 == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "Read %d lines of FTP directory...", lines);
            Status_setText(text);
            if (g_hooks.logoNextFrame)
                g_hooks.logoNextFrame();
        }
        ++lines;
        Ftp_writeListEntry(stream, path, line, unixServer);
        line.clear();
    };
    for (;;) {
        if (position >= end) {
            // End of data and a receive error both leave the loop. The server's closing reply,
            // read at the end, decides whether the listing counts as delivered.
            int n = ws11_recv(g_data, g_listingBuffer, LISTING_READ_SIZE, 0);
            if (n <= 0)
                break;
            position = 0;
            end = n;
        }
        char c = g_listingBuffer[position++];
        if (dropNext) {
            // Drops the line feed after a carriage return, so that the pair ends one line and not
            // two. The flag lives outside the buffer, so this also works when the pair is split
            // between two reads.
            dropNext = false;
            continue;
        }
        if (c == '\n') {
            handle();
        } else if (c == '\r') {
            handle();
            dropNext = true;
        } else {
            line += c;
            // Bounds memory when the server sends no line end. The 512 characters so far become an
            // entry and the rest goes on as a new line.
            if (line.size() >= LISTING_LINE_LIMIT)
                handle();
        }
    }
    // A last line without its line end is still an entry.
    if (!line.empty())
        handle();

    page.end(list);
    if (stream->isa->abort)
        stream->isa->abort(stream);
    if (stream->isa->free)
        stream->isa->free(stream);
    closeSocket(&g_data);
    // The input is still bound to the control connection, because the listing was read with
    // ws11_recv() and not through the input layer.
    return response(nullptr) == 2 ? (int)ACCESS_DELIVERED : (int)FTP_DIRECTORY_ERROR;
}

} // namespace

// The table is copied, so the caller's need not outlive the call. Null clears every hook.
void FtpAccess_setHooks(const FtpHooks* hooks)
{
    g_hooks = hooks ? *hooks : FtpHooks{};
}

void FtpAccess_closeAll()
{
    // closeConnection() takes the head off the list each time, which is what ends this loop.
    while (g_connections)
        closeConnection(g_connections);
    closeData();
    for (Remembered& entry : g_passwords)
        wipe(entry.password);
    g_passwords.clear();
    g_replyText.clear();
    winmem_free(g_listingBuffer);
    g_listingBuffer = nullptr;
}

int FtpAccess_connectionCount()
{
    int count = 0;
    for (FtpConnection* c = g_connections; c; c = c->next)
        ++count;
    return count;
}

// Gives 1 and stores the port, or 0 with *port untouched when fewer than seven numbers are found,
// one after the code exceeds 255, or the port is 0. A reply whose last two numbers are 4,1 gives 4
// * 256 + 1 = 1025.
int Ftp_passivePort(LPCSTR line, int* port)
{
    // Every character that is not a digit stands for a blank; the numbers
    // are the code, four address bytes and two port bytes.
    long numbers[7];
    int count = 0;
    for (const char* p = line ? line : ""; *p && count < 7;) {
        if (!isDigit(*p)) {
            ++p;
            continue;
        }
        long value = 0;
        for (; isDigit(*p); ++p)
            if (value <= 99999)
                value = value * 10 + (*p - '0');
        numbers[count++] = value;
    }
    if (count < 7)
        return 0;
    for (int i = 1; i < 7; ++i)
        if (numbers[i] > 255)
            return 0;
    int value = (int)(numbers[5] * 256 + numbers[6]);
    if (value == 0)
        return 0;
    if (port)
        *port = value;
    return 1;
}

// The link is relative and is resolved against the directory's own address. "/pub/" gives "..".
// "/pub" lacks the final slash, so its last part is repeated: "pub/..". The root, written "/" or
// empty, gives an empty string, and readListing() then shows no parent link.
std::string Ftp_parentLink(const std::string& path)
{
    // Against the address of a directory that ends in '/', ".." is the parent.
    if (path.size() > 1 && path.back() == '/')
        return "..";
    std::string base;
    if (path.empty()) {
        base = "/";
    } else {
        size_t slash = path.size() >= 2 ? path.rfind('/', path.size() - 2) : std::string::npos;
        base = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    if (base.empty() || base.back() != '/')
        base += '/';
    return base.size() > 1 ? base + ".." : std::string();
}

// Turns %XX into bytes: "a%20b" becomes "a b". A '%' without two hex digits after it stays as it
// is.
bool Ftp_decodePath(const std::string& path, std::string& decoded)
{
    auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    decoded.clear();
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
            c = (char)(hex(path[i + 1]) * 16 + hex(path[i + 2]));
            i += 2;
        }
        // Tested after decoding, so "%0D%0A" is refused like a raw line break. Either one would
        // end the CWD or RETR command that the path is put into.
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
        decoded += c;
    }
    return true;
}

std::string Ftp_addressWithoutPassword(LPCSTR address)
{
    std::string text = address ? address : "";
    size_t start = text.find("//");
    if (start == std::string::npos)
        return text;
    start += 2;
    // The search for '@' is limited to the part before the path, so an '@' in a file name is not
    // taken for the end of a login.
    size_t end = text.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = text.size();
    size_t at = text.rfind('@', end - 1);
    if (at == std::string::npos || at < start)
        return text;
    size_t colon = text.find(':', start);
    if (colon != std::string::npos && colon < at)
        text.erase(colon, at - colon);
    return text;
}

void Ftp_writeListEntry(Stream* stream, const std::string& directory, const std::string& line, int unixServer)
{
    if (!stream || !stream->isa)
        return;
    Page page = {stream, (const StructuredStreamClass*)stream->isa};
    std::string base = directory;
    if (base.empty() || base.back() != '/')
        base += '/';
    if (!unixServer) {
        page.start(HTML_LI);
        page.start(HTML_A, (base + escapedName(line)).c_str());
        page.text(line);
        page.end(HTML_A);
        return;
    }
    char type = 0;
    char size[256] = "";
    // Skips nine mode characters, the link count, owner and group, and takes the first character
    // and the size. A line such as "total 12" runs out after the number, gives one value instead
    // of two and is left out of the page.
    if (std::sscanf(line.c_str(), "%c%*9s%*d %*s %*s %255s", &type, size) != 2)
        return;
    size_t blank = line.rfind(' ');
    if (blank == std::string::npos)
        return;
    // The last word of the line serves as the name when no date is found; a dated line replaces it
    // below.
    std::string name = line.substr(blank + 1);
    std::string text, target, sizeWord;
    bool dated = unixListingName(line, text, sizeWord);
    // The size read above goes by position and would be the month when the group is missing. The
    // word before the date is right in both cases.
    if (dated)
        lstrcpynA(size, sizeWord.c_str(), sizeof size);
    LPCSTR icon;
    if (dated && type == 'l') {
        // "name -> target": the text is the link's own name, the address its target.
        size_t arrow = text.find(" -> ");
        if (arrow != std::string::npos) {
            target = text.substr(arrow + 4);
            text.erase(arrow);
        }
        name = target.empty() ? text : target;
    } else if (dated) {
        name = text;
    }
    switch (type) {
    case 'd':
        text = name;
        icon = "vindel-internal-dir";
        break;
    case 'l': {
        if (!dated) {
            // In an undated "name -> target" line the last word, already in `name`, is the target.
            // Cutting it and then the arrow leaves the link's own name as the last word.
            std::string cut = line.substr(0, blank);
            cut.erase(std::min(cut.size(), cut.rfind(' ')));
            size_t before = cut.rfind(' ');
            text = before == std::string::npos ? cut : cut.substr(before + 1);
        }
        // A size word that is not a number reads as 0 and is not shown.
        if (sizeValue(size) >= 128)
            text += std::string(" (") + size + " bytes)";
        icon = "vindel-internal-link";
        break;
    }
    case '-':
        text = name + " (" + size + " bytes)";
        // The icon follows the file name's suffix; an unknown suffix falls back to the binary
        // type.
        icon = Gopher_iconForFormat(FileAccess_formatFromSuffix(name.c_str(), Atom_for("application/binary")), "text");
        break;
    default:
        text = line;
        icon = Gopher_iconForFormat(nullptr, "unknown");
        break;
    }
    // A link to an absolute path leads there from the root.
    std::string href = name[0] == '/' ? escapedName(name) : base + escapedName(name);
    page.start(HTML_DD);
    page.start(HTML_A, href.c_str());
    page.icon(icon);
    page.text(text);
    page.end(HTML_A);
}

// Runs one load: control connection, data connection, CWD to tell a directory from a file, then
// LIST, NLST or RETR. The data connection is prepared before the transfer command, as the protocol
// requires. Negative statuses pass through unchanged; Winsock error numbers lie below 32768 and so
// fit int16_t. The control connection is left open for the next load.
int16_t FtpAccess_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                       LPCSTR forcedName)
{
    if (!physical || !*physical)
        return FTP_EMPTY_ADDRESS;
    // Nothing of the address may end a command early or add one, escaped or not.
    if (hasLineBreak(physical))
        return FTP_BAD_ADDRESS;
    std::string path = partOf(physical, URL_PATH | URL_PUNCTUATION);
    if (path.empty())
        path = "/";
    std::string serverPath;
    if (!Ftp_decodePath(path, serverPath))
        return FTP_BAD_ADDRESS;

    // The document is known by its address without the password: the page
    // title, the cache and the histories never see it.
    std::string shown = Ftp_addressWithoutPassword(physical);
    Anchor* page = anchor;
    if (shown != physical)
        if (Anchor* plain = Anchor_findOrCreate(shown.c_str()))
            page = Anchor_parentOf(plain);

    int status = FTP_NO_CONNECTION;
    // A reused connection may have been closed by the server in the meantime. The first command
    // then fails and removes it from the list, and the second pass connects anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        closeData();
        // Gets the full address, password included; `shown` would lose it before the login.
        int handle = getConnection(physical);
        if (handle < 0)
            return (int16_t)handle;
        bool final = false;
        status = openData(&final);
        if (status == 0 || final)
            break;
    }
    if (status < 0) {
        closeData();
        return (int16_t)status;
    }
    // Stays valid as long as the commands below give no negative status, since such a status may
    // mean that the connection was freed.
    FtpConnection* connection = g_current;

    status = command("CWD " + serverPath + "\r\n");
    if (status < 0) {
        closeData();
        return (int16_t)status;
    }
    // Any refusal of CWD is taken to mean that the path names a file; if it names nothing, RETR
    // fails next and gives FTP_NOT_FOUND.
    bool directory = status == 2;
    std::string transfer;
    FormatAtom* type = nullptr;
    if (directory) {
        transfer = connection->unixServer ? "LIST\r\n" : "NLST\r\n";
    } else {
        transfer = "RETR " + serverPath + "\r\n";
        if (forced && forcedName)
            type = Atom_for(forcedName);
        else
            type = sink ? Atom_for("application/binary") : FileAccess_formatFromSuffix(serverPath.c_str(), nullptr);
        if (!type) {
            closeData();
            return ACCESS_DELIVERED;
        }
    }
    status = command(transfer);
    // Class 1 means that the server is about to send the data. A refusal such as 550 leaves
    // nothing to read, so the data sockets are closed.
    if (status != 1) {
        closeData();
        return (int16_t)(status < 0 ? status : FTP_NOT_FOUND);
    }
    // In active mode the server connects after it has accepted the transfer command, so the accept
    // cannot come earlier.
    if (!connection->passive) {
        status = acceptData(connection->address);
        if (status < 0) {
            closeData();
            return (int16_t)status;
        }
    }
    if (directory)
        return (int16_t)readListing(page, shown, path, serverPath, format, sink);

    int dataHandle = (int)g_data + FORMAT_HANDLE_SOCKET;
    int copied = Net_copyToStream(type, format, page, dataHandle, sink, 0);
    // The copy took its input from the data handle. Without binding the control handle again,
    // response() would look for the reply in the wrong place.
    Net_bindInput(connection->control);
    if (ws11_closesocket(g_data) != 0)
        Net_reportFailure("close");
    Net_forgetInput(dataHandle);
    g_data = INVALID_SOCKET;
    // Read even after a failed copy, so that the reply does not stay behind as the answer to the
    // next command on this connection.
    status = response(nullptr);
    // A copy that was cut or cancelled is no file, whatever the server says of it.
    if (copied < 0)
        return (int16_t)copied;
    if (status == 2) {
        Status_setText("");
        return ACCESS_DELIVERED;
    }
    return (int16_t)(status < 0 ? status : -status);
}
