// The HTTP client.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "http.h"
#include "auth.h"
#include "file.h"
#include "loadstate.h"
#include "mime.h"
#include "net.h"
#include "payment.h"
#include "services.h"
#include "url.h"
#include "winmem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

std::string postContentType;

namespace {

HttpHooks g_hooks;

// The address of the load expected next (the next inline picture). A
// server may drop a connection that brings no request for a while: one
// opened ahead longer ago than this is not used.
const DWORD kAheadFreshMs = 3000;
std::string g_expected;

enum { STATUS_LINE_LIMIT = 32767 };
enum { READING_STATUS = 0, PASSING_ON = 1, NO_CHAIN = 2 };

// Holds the body of a reply that asks for the load to be made again, so the
// caller's sink stays untouched for the next pass; when the reply is shown
// after all, the body goes on to the sink, which it then owns.
struct HoldStream {
    const StreamClass* isa;
    std::string data;
    Stream* sink;
    bool release;
};

void holdCharacter(Stream* stream, int character) { ((HoldStream*)stream)->data += (char)character; }
void holdString(Stream* stream, LPCSTR text) { ((HoldStream*)stream)->data += text ? text : ""; }
void holdBlock(Stream* stream, const char* bytes, int length)
{
    if (bytes && length > 0)
        ((HoldStream*)stream)->data.append(bytes, (size_t)length);
}
int holdAbort(Stream*) { return 0; }
void holdFree(Stream* stream)
{
    HoldStream* me = (HoldStream*)stream;
    if (me->release && me->sink && me->sink->isa->free)
        me->sink->isa->free(me->sink);
    delete me;
}
const StreamClass kHoldClass = {"HoldStream", holdFree, holdAbort, holdCharacter, holdString, holdBlock};

struct HTTPStreamer {
    const StreamClass* isa;
    int state;
    Stream* sink;
    FormatAtom* format;
    ParentAnchor* anchor;
    Stream* target;
    StreamClass targetCalls;
    FormatAtom* wanted;
    std::string statusLine;
    int16_t simpleReply;
    int16_t result;
    int status;
    int challengesBefore;  // challenges recorded before this reply's header
    HoldStream* hold;      // between the chain and the sink while the reply asks again
};

bool hasControl(LPCSTR text)
{
    for (const unsigned char* p = (const unsigned char*)text; p && *p; ++p)
        if (*p < 32 || *p == 127)
            return true;
    return false;
}

std::string partOf(LPCSTR address, int wanted)
{
    char* part = Url_parse(address, "", wanted);
    std::string text = part ? part : "";
    winmem_free(part);
    return text;
}

// The document's own address: behind a proxy prefix it is the path without its '/'.
std::string documentAddress(LPCSTR address)
{
    if (!usingProxy)
        return address;
    std::string path = partOf(address, URL_PATH | URL_PUNCTUATION);
    return path.empty() ? path : path.substr(1);
}

void appendLine(std::string& request, const std::string& line)
{
    request += line;
    request += "\r\n";
}

void appendAccept(std::string& request, int sinkFlag)
{
    if (sinkFlag) {
        appendLine(request, "Accept: */*");
        return;
    }
    if (!Format_conversions())
        Format_registerDefaults();
    FormatAtom* present = Atom_for("www/present");
    FormatAtom* any = Atom_for("*");
    FormatAtom* inlineImage = Atom_for("www/inline_img");
    WList cursor = Format_conversions();
    while (Presentation* row = (Presentation*)WList_nextObject(&cursor)) {
        bool wanted = inlineImageMark ? row->rep_out == inlineImage : row->rep_out == present || row->rep_out == any;
        if (!wanted || !row->rep)
            continue;
        char line[160];
        if (row->quality != 1.0f)
            std::snprintf(line, sizeof line, "Accept: %s q=%.3f\r\n", Atom_name(row->rep), (double)row->quality);
        else
            std::snprintf(line, sizeof line, "Accept: %s\r\n", Atom_name(row->rep));
        request += line;
    }
}

void markForAuthorization(ParentAnchor* anchor)
{
    if (!anchor || !anchor->address)
        return;
    std::string host;
    int port;
    Auth_splitHost(partOf(anchor->address, URL_HOST).c_str(), host, port);
    std::string path = partOf(anchor->address, URL_PATH | URL_PUNCTUATION);
    if (AuthSetup* setup = Auth_findSetup(host.c_str(), port, path.c_str()))
        setup->askAgain = 1;
}

// `character` ended the first line: a line feed, a NUL, the one past the
// limit, or -1 when the reply ended first.
void endStatus(HTTPStreamer* me, int character)
{
    bool simple = character == 0 || character == -1;
    if (!simple) {
        size_t start = me->statusLine.find_first_not_of(" \t\r");
        const char* line = me->statusLine.c_str() + (start == std::string::npos ? me->statusLine.size() : start);
        simple = std::strncmp(line, "HTTP/", 5) != 0 || !std::strchr(line, ' ');
        if (!simple) {
            me->status = std::atoi(std::strchr(line, ' ') + 1);
            int code = me->status;
            if (code >= 300 && code <= 399) {
                me->result = ACCESS_REDIRECT;
            } else if (code == 401) {
                markForAuthorization(me->anchor);
                me->result = ACCESS_AUTHORIZE;
            } else if (code == 402 || code == 499) {
                Payment_releasePending();
                if (me->anchor && me->anchor->address) {
                    std::string host;
                    int port;
                    Auth_splitHost(partOf(me->anchor->address, URL_HOST).c_str(), host, port);
                    Payment_setAskingHost(host.c_str());
                }
                me->result = ACCESS_PAYMENT;
            } else if (code == 403) {
                me->format = Atom_for("text/html");
            } else if (code == 404) {
                me->result = HTTP_NOT_FOUND;
            } else if (code >= 400 && code <= 599) {
                me->result = ACCESS_SERVER_ERROR;
            }
        }
    }
    if (simple) {
        me->simpleReply = 1;
        if (me->sink) {
            me->format = Atom_for("application/binary");
        } else {
            std::string path = me->anchor && me->anchor->address ? partOf(me->anchor->address, URL_PATH | URL_PUNCTUATION)
                                                                 : std::string();
            me->format = FileAccess_formatFromSuffix(path.c_str(), Atom_for("text/html"));
        }
    }
    me->challengesBefore = authChallengesRecorded;
    Stream* sink = me->sink;
    bool again = me->result == ACCESS_REDIRECT || me->result == ACCESS_AUTHORIZE || me->result == ACCESS_PAYMENT;
    if (sink && again) {
        me->hold = new (std::nothrow) HoldStream{&kHoldClass, std::string(), sink, false};
        if (me->hold)
            sink = (Stream*)me->hold;
    }
    me->target = me->format ? Format_streamStack(me->format, me->wanted, sink, me->anchor) : nullptr;
    if (!me->target || !me->target->isa) {
        me->target = nullptr;
        me->state = NO_CHAIN;
        return;
    }
    me->targetCalls = *me->target->isa;
    me->state = PASSING_ON;
    if (me->simpleReply) {
        if (me->targetCalls.put_string)
            me->targetCalls.put_string(me->target, me->statusLine.c_str());
        if (me->targetCalls.put_character && character >= 0)
            me->targetCalls.put_character(me->target, character);
    }
}

void readStatus(HTTPStreamer* me, int character)
{
    if (character != 0 && character != '\n' && me->statusLine.size() < STATUS_LINE_LIMIT)
        me->statusLine += (char)character;
    else
        endStatus(me, character);
}

void putCharacter(Stream* stream, int character)
{
    HTTPStreamer* me = (HTTPStreamer*)stream;
    if (me->state == READING_STATUS)
        readStatus(me, character & 0xFF);
    else if (me->state == PASSING_ON && me->targetCalls.put_character)
        me->targetCalls.put_character(me->target, character);
}

void putString(Stream* stream, LPCSTR text)
{
    HTTPStreamer* me = (HTTPStreamer*)stream;
    for (; text && *text && me->state == READING_STATUS; ++text)
        readStatus(me, (unsigned char)*text);
    if (text && *text && me->state == PASSING_ON && me->targetCalls.put_string)
        me->targetCalls.put_string(me->target, text);
}

void putBlock(Stream* stream, const char* bytes, int length)
{
    HTTPStreamer* me = (HTTPStreamer*)stream;
    int i = 0;
    for (; bytes && i < length && me->state == READING_STATUS; ++i)
        readStatus(me, (unsigned char)bytes[i]);
    if (bytes && i < length && me->state == PASSING_ON && me->targetCalls.put_block)
        me->targetCalls.put_block(me->target, bytes + i, length - i);
}

int abortStreamer(Stream* stream)
{
    HTTPStreamer* me = (HTTPStreamer*)stream;
    // A reply shorter than one line is a simple reply too.
    if (me->state == READING_STATUS && !me->statusLine.empty())
        endStatus(me, -1);
    if (me->target && me->targetCalls.abort)
        me->targetCalls.abort(me->target);
    // A server that asks again without a challenge we recorded, or for a
    // payment we cannot make, would send the load manager round in circles:
    // its reply is shown instead.
    if (me->result == ACCESS_AUTHORIZE && authChallengesRecorded == me->challengesBefore)
        me->result = ACCESS_DELIVERED;
    if (me->result == ACCESS_PAYMENT && !Payment_isKnownMethod(pendingPaymentMethod)) {
        Payment_releasePending();
        me->result = ACCESS_DELIVERED;
    }
    if (me->hold && me->result == ACCESS_DELIVERED) {
        Stream* sink = me->hold->sink;
        me->hold->release = true;
        if (sink->isa->put_block && !me->hold->data.empty())
            sink->isa->put_block(sink, me->hold->data.data(), (int)me->hold->data.size());
        if (sink->isa->abort)
            sink->isa->abort(sink);
    }
    return me->result;
}

void freeStreamer(Stream* stream)
{
    HTTPStreamer* me = (HTTPStreamer*)stream;
    if (me->target && me->targetCalls.free)
        me->targetCalls.free(me->target);
    else if (me->hold)
        holdFree((Stream*)me->hold);
    delete me;
}

const StreamClass kStreamerClass = {"HTTPStreamer", freeStreamer, abortStreamer, putCharacter, putString, putBlock};

// Whether the expected load goes to the server of `logical` (the same proxy
// decision, so the same address): then its connection is opened ahead, and
// `request` is what to send on it at once, when the request can be made now
// as it will be made then (a plain GET, no proxy, no credentials or charge
// to ask for), else empty.
bool prepareAhead(const std::string& expected, LPCSTR logical, int sinkFlag, std::string& request)
{
    request.clear();
    if (expected.empty() || !logical)
        return false;
    std::string server = partOf(logical, URL_ACCESS | URL_HOST | URL_PUNCTUATION);
    if (server.empty() ||
        Str_caseCompare(server.c_str(), partOf(expected.c_str(), URL_ACCESS | URL_HOST | URL_PUNCTUATION).c_str()) != 0)
        return false;
    if (usingProxy || requestMethod != REQUEST_GET || pendingPaymentMethod || !http10Requests)
        return true;
    std::string host;
    int port;
    Auth_splitHost(partOf(expected.c_str(), URL_HOST).c_str(), host, port);
    if (Auth_findSetup(host.c_str(), port, partOf(expected.c_str(), URL_PATH | URL_PUNCTUATION).c_str()))
        return true;
    std::string charge;
    if (Http_composeRequest(request, expected.c_str(), charge, sinkFlag) != 0)
        request.clear();
    return true;
}

int16_t failWithSocketError(SOCKET s, LPCSTR text)
{
    int error = ws11_WSAGetLastError();
    ws11_closesocket(s);
    Net_forgetInput((int)s + FORMAT_HANDLE_SOCKET);
    if (text && error != WSAEINTR)
        Status_setText(text);
    return (int16_t)-(error ? error : WSAECONNABORTED);
}

} // namespace

void Http_setHooks(const HttpHooks* hooks)
{
    g_hooks = hooks ? *hooks : HttpHooks{};
}

void Http_expectNext(LPCSTR address)
{
    g_expected = address ? address : "";
    if (!address)
        ws11_dropAhead();
}

int Http_composeRequest(std::string& request, LPCSTR address, std::string& charge, int sinkFlag)
{
    request.clear();
    if (!address || hasControl(address))
        return HTTP_BAD_ADDRESS;
    if (charge.empty() && pendingPaymentMethod && Payment_isKnownMethod(pendingPaymentMethod) &&
        !Payment_runDialog(charge))
        return ACCESS_CANCELLED;

    static const LPCSTR kMethods[] = {"GET ", "POST ", "HEAD "};
    int method = requestMethod >= REQUEST_GET && requestMethod <= REQUEST_HEAD ? (int)requestMethod : (int)REQUEST_GET;
    request += kMethods[method];
    std::string path = partOf(address, URL_PATH | URL_PUNCTUATION);
    if (path.empty())
        path = "/";
    // A blank would end the path early in the request line.
    for (size_t at = path.find(' '); at != std::string::npos; at = path.find(' ', at + 3))
        path.replace(at, 1, "%20");
    request += usingProxy && path[0] == '/' ? path.substr(1) : path;
    if (!http10Requests) {
        request += "\r\n";
        return 0;
    }
    appendLine(request, " HTTP/1.0");
    // A server with several sites on one address tells them apart by this
    // field; behind a proxy it names the document's server.
    std::string document = documentAddress(address);
    std::string site = partOf(document.c_str(), URL_HOST);
    site.erase(0, site.rfind('@') == std::string::npos ? 0 : site.rfind('@') + 1);
    std::string siteHost;
    int sitePort;
    Auth_splitHost(site.c_str(), siteHost, sitePort);
    if (!siteHost.empty())
        appendLine(request, "Host: " + siteHost + (sitePort != 80 ? ":" + std::to_string(sitePort) : std::string()));

    appendAccept(request, sinkFlag);
    char agent[80];
    std::snprintf(agent, sizeof agent, "User-Agent: QOR_Vindel(16bit)/v%d.%02d.%02d.%02d", 3, 10, 6, 7);
    appendLine(request, agent);
    LPCSTR email = g_hooks.emailAddress ? g_hooks.emailAddress() : nullptr;
    if (email && *email && !hasControl(email))
        appendLine(request, std::string("From: ") + email);
    LPCSTR referer = g_hooks.referringAddress ? g_hooks.referringAddress() : nullptr;
    if (referer && *referer && !hasControl(referer))
        appendLine(request, std::string("Referer: ") + referer);

    // Credentials belong to the document, not to the proxy in front of it.
    std::string host;
    int port;
    Auth_splitHost(partOf(document.c_str(), URL_HOST).c_str(), host, port);
    std::string header;
    if (!Auth_composeHeader(host.c_str(), port, partOf(document.c_str(), URL_PATH | URL_PUNCTUATION).c_str(), header))
        return ACCESS_CANCELLED;
    if (!header.empty())
        appendLine(request, header);

    if (pendingPaymentMethod) {
        Payment_writeHeaders(request, pendingPaymentMethod, charge);
        Payment_releasePending();
    }

    if (requestMethod == REQUEST_POST) {
        if (!postContentType.empty() && !hasControl(postContentType.c_str()))
            appendLine(request, "Content-type: " + postContentType);
        size_t length = postData ? std::strlen(postData) : 0;
        if (length)
            appendLine(request, "Content-length: " + std::to_string(length));
        request += "\r\n";
        if (postData)
            request += postData;
    }
    request += "\r\n";
    return 0;
}

int16_t Http_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t, LPCSTR)
{
    // The expectation is for this load only.
    std::string expected;
    expected.swap(g_expected);
    if (!physical || !*physical)
        return HTTP_EMPTY_ADDRESS;
    std::string request, charge;
    int composed = Http_composeRequest(request, physical, charge, sink ? 1 : 0);
    if (composed < 0)
        return (int16_t)composed;

    std::string host = partOf(physical, URL_HOST);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    int16_t parsed = Net_parseInetAddress(&address, host.c_str());
    if (parsed < 0)
        return parsed;
    // A connection opened ahead for this load may carry its request already.
    int sent = 0;
    SOCKET s = ws11_takeAheadSent((const sockaddr*)&address, sizeof address, kAheadFreshMs, request.data(),
                                  (int)request.size(), &sent);
    // A cancel while it was being made ends this load.
    if (s == INVALID_SOCKET && ws11_WSAGetLastError() != 0)
        return (int16_t)-ws11_WSAGetLastError();
    const bool taken = s != INVALID_SOCKET;
    if (!taken)
        s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return (int16_t)-ws11_WSAGetLastError();

    std::string hostOnly = host.substr(0, host.find(':'));
    Status_setText(("Connecting to HTTP server \"" + hostOnly + "\"...").c_str());
    if (!taken && ws11_connect(s, (const sockaddr*)&address, sizeof address) != 0)
        return failWithSocketError(s, "Unable to connect to server!");
    Status_setText("Sending request...");
    if (!sent && ws11_send(s, request.data(), (int)request.size(), 0) == SOCKET_ERROR)
        return failWithSocketError(s, "Error sending request to server.");
    // Made while the server works on this one.
    std::string nextRequest;
    const bool ahead = prepareAhead(expected, anchor ? anchor->address : nullptr, sink ? 1 : 0, nextRequest);

    Status_setText("Reading response...");
    int16_t result;
    Stream* chain = Format_streamStack(Atom_for("application/http"), format ? format : Atom_for("www/present"), sink,
                                      anchor);
    int handle = (int)s + FORMAT_HANDLE_SOCKET;
    if (!chain || !chain->isa) {
        result = HTTP_NO_CONVERSION;
    } else {
        int copied = Format_copyToStream(handle, chain, 0);
        // The next load's connection is made (and its request sent) once
        // this reply is in, while it is built: a server busy with this one
        // would answer both later.
        if (ahead && copied >= 0)
            ws11_openAheadSending((const sockaddr*)&address, sizeof address, nextRequest.data(),
                                  (int)nextRequest.size());
        if (copied < 0) {
            if (chain->isa->free)
                chain->isa->free(chain);
            result = (int16_t)copied;
        } else {
            result = (int16_t)(chain->isa->abort ? chain->isa->abort(chain) : ACCESS_DELIVERED);
            if (chain->isa->free)
                chain->isa->free(chain);
            Status_setText("");
        }
    }
    ws11_closesocket(s);
    Net_forgetInput(handle);
    return result;
}

Stream* HTTPStreamer_new(Presentation* presentation, Anchor* anchor, Stream* sink)
{
    HTTPStreamer* me = new (std::nothrow) HTTPStreamer{};
    if (!me)
        return nullptr;
    me->isa = &kStreamerClass;
    me->state = READING_STATUS;
    me->sink = sink;
    me->format = Atom_for("www/mime");
    me->anchor = anchor ? Anchor_parentOf(anchor) : nullptr;
    me->wanted = presentation ? presentation->rep_out : Atom_for("www/present");
    me->result = ACCESS_DELIVERED;
    me->challengesBefore = authChallengesRecorded;
    return (Stream*)me;
}
