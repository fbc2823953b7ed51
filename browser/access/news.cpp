// The news client: the connection, news and newspost addresses, posting.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "news.h"
#include "newsres.h"
#include "funnel.h"
#include "loadstate.h"
#include "net.h"
#include "services.h"
#include "winmem.h"
#include "profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Speaks to one news server over a connection that stays open between requests; socket -1 means
// there is none. News_load turns an address into a command and has the answer written to a stream,
// News_loadPost opens a compose window, and News_postArticle, given to that window as its sender,
// delivers the text. All three go through News_command, which connects when needed and tries
// twice, and through News_response, which reads status lines from the shared reader. The `reading`
// and `posting` flags refuse a second request that arrives while the first is still using the
// connection.
NewsServerState newsState = {"", {}, -1, 0, 0, 0, 0, "", nullptr, {}, nullptr, 0, 0, 0, {}, 0, 0};

namespace {

NewsHooks g_hooks;

LPCSTR settingsFile()
{
    return Shell_settingsFile();
}

// Any byte below a blank (CR, LF, tab and the other controls) in an address.
bool hasControl(LPCSTR text)
{
    // Read as unsigned, so bytes from 0x80 up are not negative and do not count as controls. A
    // null text has none.
    for (const unsigned char* p = (const unsigned char*)text; p && *p; ++p)
        if (*p < ' ')
            return true;
    return false;
}

std::string loadText(UINT id, LPCSTR fallback)
{
    char text[COMPOSE_ERROR_SIZE];
    int n = LoadStringA(Shell_resourceInstance(), id, text, sizeof text);
    // A missing or empty resource gives the fallback.
    return n > 0 ? std::string(text, (size_t)n) : std::string(fallback);
}

// `error` may be null, else it has to hold COMPOSE_ERROR_SIZE bytes; a longer message is cut.
void writeError(char* error, LPCSTR detail)
{
    if (!error)
        return;
    std::string format = loadText(IDS_NEWS_ERROR, "An error occurred while talking to the News server: \"%s\"");
    // The template holds one %s and nothing else that formats.
    std::string text;
    // The detail is spliced in, not formatted, because it can be a server's reply and may hold
    // percent signs of its own.
    size_t at = format.find("%s");
    if (at == std::string::npos)
        text = format;
    else
        text = format.substr(0, at) + (detail ? detail : "") + format.substr(at + 2);
    std::snprintf(error, COMPOSE_ERROR_SIZE, "%s", text.c_str());
}

// `format` must take exactly one string. The array has room for a reply line and the words around
// it; more is cut.
void showFailure(LPCSTR format, LPCSTR value)
{
    char text[NEWS_LINE_SIZE + 64];
    std::snprintf(text, sizeof text, format, value);
    Funnel_MessageBox(nullptr, text, "WWW", MB_ICONEXCLAMATION);
    Status_setText(text);
}

// A header value on one line: cut at its first line break.
std::string oneLine(LPCSTR text)
{
    // A break inside a value would begin a header line of its own or end the header early. Null
    // gives an empty value.
    std::string value = text ? text : "";
    size_t end = value.find_first_of("\r\n");
    return end == std::string::npos ? value : value.substr(0, end);
}

// Lines end in CR LF and a line that begins with '.' gets a second one;
// `doubled` counts those.
std::string wireBody(LPCSTR body, size_t* doubled)
{
    // ".a", LF, ".b" becomes "..a", CR LF, "..b" with a count of 2. Without the second dot, a line
    // holding a single dot would end the article at the server.
    std::string out;
    bool lineStart = true;
    *doubled = 0;
    for (const char* p = body; *p; ++p) {
        if (lineStart && *p == '.') {
            out += '.';
            ++*doubled;
        }
        lineStart = false;
        if (*p == '\r') {
            out += "\r\n";
            // CR LF is one line break, so its LF is passed over here; otherwise it would add an
            // empty line.
            if (p[1] == '\n')
                ++p;
            lineStart = true;
        } else if (*p == '\n') {
            out += "\r\n";
            lineStart = true;
        } else {
            out += *p;
        }
    }
    return out;
}

// Moves p past the digits, so the caller can look at what follows; no digit gives 0.
uint32_t readNumber(const char*& p)
{
    uint64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (uint64_t)(*p++ - '0');
        // Stays at the 32-bit maximum for longer numbers. The next step, at most ten times that
        // plus 9, still fits 64 bits.
        if (value > 0xFFFFFFFFu)
            value = 0xFFFFFFFFu;
    }
    return (uint32_t)value;
}

// Clears the flag on each way out of the scope. It sets 0, not the earlier value, so two of them
// must not nest on one flag; the callers test the flags first.
struct Busy {
    int& flag;
    explicit Busy(int& f) : flag(f) { flag = 1; }
    ~Busy() { flag = 0; }
};

} // namespace

void News_setHooks(const NewsHooks* hooks)
{
    g_hooks = hooks ? *hooks : NewsHooks{};
    // The connection and its probed abilities are dropped, so the next request reads the host
    // setting and connects anew.
    News_closeSocket();
    newsState.ready = 0;
    newsState.canXgtitle = newsState.canXover = 0;
}

// Returns 1 when a host is set and resolves. On failure an open connection is left alone, and
// s.ready keeps its value.
int News_initHost()
{
    NewsServerState& s = newsState;
    s.address = sockaddr_in{};
    s.address.sin_family = AF_INET;
    // The default only: a port written behind the host name replaces it in Net_parseInetAddress.
    s.address.sin_port = htons(NEWS_PORT);
    char host[256] = "";
    Profile_getString("Services", "NNTP_Server", "", host, sizeof host, settingsFile());
    // The second place is read only when the first names no host.
    if (!host[0])
        Profile_getString("NEWS", "Host", "", host, sizeof host, "QORWIN.INI");
    if (!host[0])
        return 0;
    std::snprintf(s.host, sizeof s.host, "%s", host);
    // Dotted numbers, else a name to look up: "3com.com" is a name.
    if (Net_parseInetAddress(&s.address, host) < 0)
        return 0;
    News_closeSocket();
    s.ready = 1;
    return 1;
}

void News_closeSocket()
{
    NewsServerState& s = newsState;
    if (s.socket == -1)
        return;
    ws11_closesocket((SOCKET)(s.socket - FORMAT_HANDLE_SOCKET));
    // Needed before the number is given up: a new socket may get the same one and would be served
    // the old read-ahead.
    Net_forgetInput(s.socket);
    s.socket = -1;
}

// Sends the command, or nothing when it is null, and reads one line. The result is the number it
// begins with, 211 for "211 10 1 10 misc.test", 0 for a line without one, or negative when the
// connection failed and was closed.
int News_response(LPCSTR command)
{
    NewsServerState& s = newsState;
    if (s.socket == -1)
        return -1;
    if (command) {
        int sent = ws11_send((SOCKET)(s.socket - FORMAT_HANDLE_SOCKET), command, (int)std::strlen(command), 0);
        if (sent == SOCKET_ERROR) {
            int error = ws11_WSAGetLastError();
            News_closeSocket();
            return error ? -error : -1;
        }
    }
    // Another module may have bound its own handle since the last command; the unread bytes come
    // back with this call.
    Net_bindInput(s.socket);
    int length = 0;
    for (;;) {
        int c = Net_getCharacter(0);
        if (c == -1) {
            News_closeSocket();
            // What arrived before the loss stays readable in s.reply.
            s.reply[length] = '\0';
            return -1;
        }
        // The reader drops carriage returns, so the line feed alone ends the line.
        if (c == '\n')
            break;
        s.reply[length++] = (char)c;
        // Leaves the last place of the line for the NUL.
        if (length == NEWS_LINE_SIZE - 1)
            break;
    }
    s.reply[length] = '\0';
    return std::atoi(s.reply);
}

// Returns the 2xx or 3xx code, or 0 after two failed attempts. s.unreachable then tells a server
// that could not be used, already reported to the user, from one that refused, whose answer is in
// s.reply.
int News_command(LPCSTR command)
{
    NewsServerState& s = newsState;
    s.unreachable = 0;
    // A connection kept from an earlier request may have been closed by the server meanwhile. The
    // first failure therefore closes it, and the second round opens a new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (s.socket == -1) {
            SOCKET so = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            Status_setText("Connecting to News host...");
            if (so == INVALID_SOCKET || ws11_connect(so, (const sockaddr*)&s.address, sizeof s.address) != 0) {
                if (so != INVALID_SOCKET)
                    ws11_closesocket(so);
                s.socket = -1;
                // The first failed connect is passed over silently; only the second one is shown.
                if (attempt == 0)
                    continue;
                showFailure("Could not access %s.", s.host);
                s.unreachable = 1;
                return 0;
            }
            s.socket = (int)so + FORMAT_HANDLE_SOCKET;
            Net_bindInput(s.socket);
            int greeting = News_response(nullptr);
            // 200 and 201 both divide to 2. A lost connection gives -1, which divides to 0 and is
            // refused too.
            if (greeting / 100 != 2) {
                News_closeSocket();
                showFailure("Could not retrieve information: %s.", s.reply);
                s.unreachable = 1;
                return 0;
            }
            // Sent bare to learn whether the server knows the command: a 5xx answer says no, any
            // other counts as yes.
            int code = News_response("XGTITLE\r\n");
            s.canXgtitle = code / 100 == 5 ? 0 : 1;
            // A negative code means the connection is gone, so the second probe is left out; the
            // command below then fails and leads to the next attempt.
            if (code >= 0) {
                code = News_response("XOVER\r\n");
                s.canXover = code / 100 == 5 ? 0 : 1;
            }
        }
        LPCSTR line = command;
        // Decided here, after connecting, because the caller chose its command by what an earlier
        // connection could do.
        if (Str_caseCompareN(command, "XGTITLE", 7) == 0 && !s.canXgtitle)
            line = "LIST NEWSGROUPS\r\n";
        // Records which of the two commands went out, since the substitution is not visible to the
        // caller.
        s.sentXgtitle = line == command && Str_caseCompareN(command, "XGTITLE", 7) == 0;
        int code = News_response(line);
        // 3xx is success too: the server waits for more, as after POST.
        if (code / 100 == 2 || code / 100 == 3)
            return code;
        if (attempt == 0) {
            News_closeSocket();
            continue;
        }
        Status_setText("");
    }
    return 0;
}

// Without an output stream the text is dropped, as while News_loadPost fetches an article to
// quote.
void News_write(LPCSTR text)
{
    NewsServerState& s = newsState;
    if (s.output && s.outputCalls.put_string && text && *text)
        s.outputCalls.put_string(s.output, text);
}

int News_extendedOption()
{
    return g_hooks.extendedNews ? g_hooks.extendedNews() : 0;
}

// Setting `lost` makes News_load return NEWS_LOST, so a page broken off halfway does not pass as
// delivered.
void News_connectionLost()
{
    News_closeSocket();
    newsState.lost = 1;
    News_write("Network Error: connection lost\n");
}

// Dispatching can start another load or post from within this call; the busy flags turn it away.
void News_pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Compares only as far as `name` goes, and `name` must be in capitals: the line "Subject: x"
// matches "SUBJECT:". A line that ends sooner fails at its NUL.
bool News_headerIs(LPCSTR line, LPCSTR name)
{
    for (; *name; ++line, ++name) {
        char c = *line;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
        if (c != *name)
            return false;
    }
    return true;
}

ArticleNode* News_findArticle(LPCSTR key)
{
    for (GroupThreads* threads : newsState.groupThreads)
        if (ArticleNode* node = Thread_findArticle(key, threads))
            return node;
    return nullptr;
}

void News_freeAll()
{
    for (GroupThreads* threads : newsState.groupThreads)
        delete threads;
    newsState.groupThreads.clear();
}

int16_t News_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t, LPCSTR)
{
    NewsServerState& s = newsState;
    // A load from inside a post (a message dispatched by its blocking
    // calls) would put its commands into the middle of the article.
    if (s.posting || s.reading)
        return NEWS_IN_USE;
    s.sourceMode = format && format == Atom_for("www/source");
    if (!s.ready && !News_initHost())
        return NEWS_NO_HOST;
    LPCSTR rest = physical ? physical : "";
    if (Str_caseCompareN(rest, "news:", 5) == 0)
        rest += 5;
    // A line break in the address would end the command early and send the
    // rest as a command of its own.
    if (!*rest || hasControl(rest))
        return NEWS_NO_ADDRESS;

    // The '@' is tested first: "a@b" is an article, "comp.*" a list, "comp.lang.c" a group.
    enum { LIST, GROUP, ARTICLE } kind = std::strchr(rest, '@') ? ARTICLE : std::strchr(rest, '*') ? LIST : GROUP;
    std::string command, group, description;
    uint32_t first = 0, last = 0;
    int extended = g_hooks.extendedNews ? g_hooks.extendedNews() : 0;
    if (kind == LIST) {
        // canXgtitle comes from the last connection; News_command tests it again after a
        // reconnect.
        if (s.canXgtitle && extended)
            command = std::string("XGTITLE ") + rest;
        else
            command = extended ? "LIST NEWSGROUPS" : "LIST ACTIVE";
        description = "news group listing";
    } else if (kind == GROUP) {
        const char* slash = std::strchr(rest, '/');
        group = slash ? std::string(rest, (size_t)(slash - rest)) : std::string(rest);
        // "comp.lang.c/100-200" gives 100 and 200; with "/100" alone, last stays 0.
        if (slash) {
            const char* p = slash + 1;
            first = readNumber(p);
            if (*p == '-') {
                ++p;
                last = readNumber(p);
            }
        }
        command = "GROUP " + group;
        description = "index of " + group;
    } else {
        command = "ARTICLE ";
        // Each bracket is added only where it is missing: "a@b" and "<a@b>" both send "ARTICLE
        // <a@b>".
        if (!std::strchr(rest, '<'))
            command += '<';
        command += rest;
        if (!std::strchr(rest, '>'))
            command += '>';
        description = std::string("news article ") + rest;
    }
    command += "\r\n";
    Transfer_setName(description.c_str());

    Stream* output = sink;
    if (!output && g_hooks.Html_toPresent)
        output = g_hooks.Html_toPresent(nullptr, anchor, nullptr);
    if (!output || !output->isa)
        return NEWS_NO_PAGE;
    // Kept in the shared state because News_write finds its stream there.
    s.output = output;
    s.outputCalls = *output->isa;
    s.anchor = anchor;

    s.lost = 0;
    bool refused = false;
    {
        // The flag covers the command and the reading of its answer, and is down again before the
        // stream is closed.
        Busy busy(s.reading);
        refused = News_command(command.c_str()) == 0;
        if (!refused) {
            if (kind == LIST) {
                News_readList(rest);
            } else if (kind == GROUP) {
                // Needs the option as well as the server's support; this way takes the whole
                // group, without first and last.
                if (extended && s.canXover)
                    News_readGroupOverview(group.c_str());
                else
                    News_readGroupHeads(group.c_str(), first, last);
            } else {
                // The key carries the brackets, like the id in the command.
                std::string key = rest[0] == '<' ? std::string(rest) : "<" + std::string(rest) + ">";
                ArticleNode* node = News_findArticle(key.c_str());
                // For a sink the article is collected and handed over in one piece, and the
                // collected text is released here; otherwise it is written as a page.
                if (sink) {
                    char* text = News_readArticle(NEWS_COLLECT, node);
                    if (text && s.outputCalls.put_string)
                        s.outputCalls.put_string(output, text);
                    winmem_free(text);
                } else {
                    News_readArticle(NEWS_PAGE, node);
                }
            }
        }
    }
    if (s.outputCalls.abort)
        s.outputCalls.abort(output);
    if (s.outputCalls.free)
        s.outputCalls.free(output);
    // The stream has been released, so News_write must not find it any more.
    s.output = nullptr;
    s.outputCalls = StreamClass{};
    Status_setText("");
    // A page that is not the server's whole answer is no document: the load
    // fails, so nothing is kept and the next visit asks the server again.
    if (cancelRequested)
        return ACCESS_CANCELLED;
    // An unreachable server was already reported by News_command; a message here as well would
    // show the failure twice.
    if (refused && !s.unreachable) {
        showFailure("Could not retrieve information: %s.", s.reply[0] ? s.reply : "the connection was lost");
        return NEWS_REPORTED;
    }
    if (refused)
        return NEWS_REPORTED;
    if (s.lost)
        return NEWS_LOST;
    return ACCESS_DELIVERED;
}

// Opens a compose window for the groups in the address, with the viewed article quoted for a
// follow-up. A quote that cannot be fetched does not stop the window.
int16_t News_loadPost(LPCSTR physical, ParentAnchor*, FormatAtom*, Stream*, int16_t, LPCSTR)
{
    NewsServerState& s = newsState;
    if (s.posting || s.reading)
        return NEWS_IN_USE;
    if (!s.ready && !News_initHost())
        return NEWS_NO_HOST;
    LPCSTR rest = physical ? physical : "";
    if (Str_caseCompareN(rest, "newspost:", 9) == 0)
        rest += 9;
    std::string newsgroups = rest;
    bool followup = false;
    size_t slash = newsgroups.find('/');
    if (slash != std::string::npos) {
        // Looks behind each slash, in either case: "misc.test/followup" sets followup and leaves
        // "misc.test" as the group. The cut has to come after this loop, which reads the part
        // removed.
        for (size_t at = slash; at != std::string::npos; at = newsgroups.find('/', at + 1))
            if (Str_caseCompareN(newsgroups.c_str() + at + 1, "FOLLOWUP", 8) == 0)
                followup = true;
        newsgroups.resize(slash);
    }

    char* quoted = nullptr;
    if (followup) {
        LPCSTR view = g_hooks.viewAddress ? g_hooks.viewAddress() : nullptr;
        // Skips five characters, the length of "news:"; a shorter view address gives no article.
        LPCSTR article = view && std::strlen(view) >= 5 ? view + 5 : "";
        if (*article && std::strchr(article, '@') && !hasControl(article)) {
            std::string command = article[0] == '<' ? std::string("ARTICLE ") + article + "\r\n"
                                                    : std::string("ARTICLE <") + article + ">\r\n";
            // With no output, text that News_write gets meanwhile goes nowhere.
            s.output = nullptr;
            s.sourceMode = 0;
            Busy busy(s.reading);
            if (News_command(command.c_str()) != 0)
                quoted = News_readArticle(NEWS_QUOTE, nullptr);
        }
    }

    void* window = g_hooks.Compose_new ? g_hooks.Compose_new(1) : nullptr;
    if (window) {
        if (quoted && g_hooks.Compose_SetBody)
            g_hooks.Compose_SetBody(window, quoted);
        // The window calls back into News_postArticle when the text is sent, long after this load
        // has returned.
        if (g_hooks.Compose_SetSender)
            g_hooks.Compose_SetSender(window, News_postArticle);
        if (g_hooks.Compose_SetRecipient)
            g_hooks.Compose_SetRecipient(window, newsgroups.c_str());
        if (g_hooks.Compose_CreateWindowed)
            g_hooks.Compose_CreateWindowed(window);
    }
    winmem_free(quoted);
    return ACCESS_HANDLED;
}

// Returns the server's 2xx code, or -1 with a message in `error`. The order is fixed: POST, its
// 3xx answer, header, blank line, body, then the line with the dot.
int16_t News_postArticle(LPCSTR host, LPCSTR from, LPCSTR newsgroups, LPCSTR subject, LPCSTR body,
                         LPCSTR keywords, LPCSTR contentType, LPCSTR references, char* error)
{
    NewsServerState& s = newsState;
    // The page being read holds the connection: a POST now would take its
    // replies for the article's.
    if (s.reading || s.posting) {
        writeError(error, "The connection is busy reading a news page; please post again when it is done.");
        return -1;
    }
    if (!s.ready && !News_initHost()) {
        writeError(error, "No news host can be used.");
        return -1;
    }
    // Stays set until the return, so messages dispatched by blocking socket calls cannot slip a
    // command into the article.
    Busy busy(s.posting);
    if (News_command("POST\r\n") == 0) {
        writeError(error, s.reply);
        return -1;
    }

    std::string sender = oneLine(from);
    std::string header = "From: <" + sender;
    if (sender.find('@') == std::string::npos)
        header += "@" + oneLine(host);
    header += ">\r\n";
    header += "Newsgroups: " + oneLine(newsgroups) + "\r\n";
    header += "Subject: " + oneLine(subject) + "\r\n";
    if (contentType && *contentType)
        header += "Content-type: " + oneLine(contentType) + "\r\n";
    if (keywords && *keywords)
        header += "Keywords: " + oneLine(keywords) + "\r\n";
    if (references && *references)
        header += "References: " + oneLine(references) + "\r\n";
    // For the body ".a", LF, the wire text "..a", CR LF has 5 bytes and one doubled dot, so the
    // Content-length is 4.
    size_t doubled = 0;
    std::string wire = body ? wireBody(body, &doubled) : std::string();
    // The length of the body as the article holds it: the dots doubled for
    // the transfer are taken off again by the server.
    if (body && *body)
        header += "Content-length: " + std::to_string(wire.size() - doubled) + "\r\n";
    char agent[80];
    // Three of the numbers are padded to two digits: 3, 10, 6 and 7 come out as 3.10.06.07.
    std::snprintf(agent, sizeof agent, "X-Newsreader: QOR Vindel (16-bit) version %d.%02d.%02d.%02d", 3, 10, 6, 7);
    header += agent;
    // The first CR LF ends the last header line, the second is the blank line that separates the
    // body.
    header += "\r\n\r\n";

    SOCKET so = (SOCKET)(s.socket - FORMAT_HANDLE_SOCKET);
    if (s.socket == -1 || ws11_send(so, header.data(), (int)header.size(), 0) == SOCKET_ERROR ||
        (!wire.empty() && ws11_send(so, wire.data(), (int)wire.size(), 0) == SOCKET_ERROR)) {
        writeError(error, "Network write error.");
        // The server is still waiting for the rest of the article and would read the next command
        // as part of it, so the connection cannot be kept.
        News_closeSocket();
        return -1;
    }
    // The CR LF in front puts the dot on a line of its own even when the body has no final line
    // break.
    int code = News_response("\r\n.\r\n");
    if (code / 100 != 2) {
        writeError(error, s.reply);
        return -1;
    }
    return (int16_t)code;
}
