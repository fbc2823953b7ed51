// The Gopher client: requests, menu pages, search pages and CSO results.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "gopher.h"
#include "gopherres.h"
// Element numbers of the HTML tables; the header only, since the document
// engine links this library and not the other way round.
#include "../document/htmldtd.h"
#include "file.h"
#include "loadstate.h"
#include "net.h"
#include "services.h"
#include "url.h"
#include "winmem.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns a Gopher address into a command, sends it over its own socket and delivers the reply,
// either copied to the caller's stream as a document or written as an HTML page. Gopher_load
// drives this: Gopher_parseAddress builds the command, and the item type then picks parseMenu,
// parseCso, showIndex or a plain copy. The page writers share g_page, which beginPage must fill
// before they run and endPage finishes and clears. g_page and g_handle exist once, so a second
// load must not start while one is writing its page.
GopherHooks g_hooks;

// The bytes a selector keeps as they are in an item address.
bool g_keep[256];
bool g_keepFilled;

void fillEscapingSet()
{
    if (g_keepFilled)
        return;
    // '%' and '?' are left out, so an escaped selector decodes back to the same bytes, and its own
    // question marks cannot be taken for the start of a query: "a?b" becomes "a%3fb".
    for (const char* p = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./-_$"; *p; ++p)
        g_keep[(unsigned char)*p] = true;
    g_keepFilled = true;
}

// The page being written and the socket of the request (handle form).
struct Page {
    Stream* stream = nullptr;
    // A copy of the stream's class table. While it is zeroed, the calls below do nothing.
    StructuredStreamClass calls = {};

    // Attributes travel as two arrays indexed by attribute number: `present` tells which are set,
    // `values` holds their text. A number outside the arrays is dropped, which is how the default
    // -1 means no attribute.
    void start(int element, int attribute = -1, LPCSTR value = nullptr, int attribute2 = -1,
               LPCSTR value2 = nullptr)
    {
        BOOL present[HTML_MAX_ATTRIBUTES] = {};
        LPCSTR values[HTML_MAX_ATTRIBUTES] = {};
        if (attribute >= 0 && attribute < HTML_MAX_ATTRIBUTES) {
            present[attribute] = TRUE;
            values[attribute] = value;
        }
        if (attribute2 >= 0 && attribute2 < HTML_MAX_ATTRIBUTES) {
            present[attribute2] = TRUE;
            values[attribute2] = value2;
        }
        if (calls.start_element)
            calls.start_element(stream, element, present, values);
    }
    void end(int element)
    {
        if (calls.end_element)
            calls.end_element(stream, element);
    }
    void text(LPCSTR text)
    {
        if (calls.base.put_string)
            calls.base.put_string(stream, text);
    }
};
Page g_page;
int g_handle = -1;

std::string partOf(LPCSTR address, int wanted)
{
    // The part comes back as a winmem string to be freed here, so it is copied first; a null
    // result becomes an empty string.
    char* part = Url_parse(address, "", wanted);
    std::string text = part ? part : "";
    winmem_free(part);
    return text;
}

std::string loadText(UINT id, LPCSTR fallback) { return Shell_loadString(id, fallback); }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// True when `text` holds a byte that would end or split a Gopher command.
bool breaksCommand(const std::string& text)
{
    // The length 4 is given because the set itself contains a NUL, where a plain C string would
    // end.
    return text.find_first_of(std::string("\r\n\t\0", 4)) != std::string::npos;
}

bool beginPage(Anchor* anchor, FormatAtom* format, Stream* sink)
{
    Stream* stream = g_hooks.Html_newPresentation ? g_hooks.Html_newPresentation(anchor, format, sink) : nullptr;
    if (!stream || !stream->isa) {
        g_page = Page{};
        return false;
    }
    g_page.stream = stream;
    // The cast relies on the stream coming from the hook: its class table is the structured one,
    // with element calls besides the base ones. A plain Stream's table would be read past its end.
    g_page.calls = *(const StructuredStreamClass*)stream->isa;
    return true;
}

void endPage()
{
    // abort also runs for pages that were written to the end, and must come before free releases
    // the stream. Clearing g_page afterwards keeps later writes off the freed stream.
    if (g_page.calls.base.abort)
        g_page.calls.base.abort(g_page.stream);
    if (g_page.calls.base.free)
        g_page.calls.base.free(g_page.stream);
    g_page = Page{};
}

// One line of the reply into `line` (GOPHER_LINE_SIZE bytes, NUL-terminated;
// past its last place every further character lands on that place). False
// at the end of the input, with the unfinished line dropped.
bool readLine(char* line, int progress)
{
    int length = 0;
    for (;;) {
        int c = Net_getCharacter(progress);
        if (c == -1) {
            line[0] = '\0';
            return false;
        }
        if (c == '\n')
            break;
        // Stored characters take places 0 to 1022, which leaves 1023 for the NUL. The rest of an
        // overlong line is still read up to its line feed, so the next call starts on a new line.
        if (length < GOPHER_LINE_SIZE - 1)
            line[length++] = (char)c;
        else
            line[GOPHER_LINE_SIZE - 2] = (char)c;
    }
    line[length] = '\0';
    return true;
}

void writeAnchor(const GopherMenuItem& item)
{
    g_page.start(HTML_A, HTML_A_HREF, item.address.c_str(), HTML_A_TITLE, item.text.c_str());
    // The icon is written between the anchor's start and end, so it belongs to the link as the
    // text does.
    if (g_hooks.Html_appendIcon)
        g_hooks.Html_appendIcon(g_page.stream, item.icon);
    g_page.text(item.text.c_str());
    g_page.end(HTML_A);
}

void parseMenu(Anchor* anchor)
{
    Status_setText("Parsing Gopher menu...");
    LPCSTR title = Anchor_title(anchor);
    g_page.start(HTML_H1);
    g_page.text(title ? title : "Gopher Menu:\n\n");
    g_page.end(HTML_H1);
    g_page.start(HTML_DL);
    char line[GOPHER_LINE_SIZE];
    for (int n = 0; readLine(line, 0); ++n) {
        // readLine cuts only at the line feed, so the closing "." may still carry its CR.
        if (!std::strcmp(line, ".") || !std::strcmp(line, ".\r"))
            break;
        GopherMenuItem item;
        if (Gopher_menuItem(line, &item)) {
            g_page.start(HTML_DD);
            if (item.address.empty())
                g_page.text(item.text.c_str());
            else
                writeAnchor(item);
        }
        // n counts the lines read, skipped ones included, so the status and the logo change at n =
        // 0, 10, 20 and so on.
        if (n % 10 == 0) {
            char status[64];
            std::snprintf(status, sizeof status, "Read %d items in Gopher menu...", n);
            Status_setText(status);
            if (g_hooks.logoNextFrame)
                g_hooks.logoNextFrame();
        }
    }
    g_page.end(HTML_DL);
}

void parseCso()
{
    g_page.start(HTML_H1);
    g_page.text("CSO Search Results");
    g_page.end(HTML_H1);
    g_page.start(HTML_PRE);
    // No unsigned char equals -1, so the first record always counts as changed and gets a heading.
    int last = -1;
    char line[GOPHER_LINE_SIZE];
    while (readLine(line, 1)) {
        // A line starting with '2' ends the results, one with '5' is an error whose text follows a
        // four-character prefix, and '-' marks a data line. Other lines are skipped.
        if (line[0] == '2')
            break;
        if (line[0] == '5') {
            g_page.start(HTML_H2);
            g_page.text(std::strlen(line) > 4 ? line + 4 : "");
            g_page.end(HTML_H2);
            break;
        }
        if (line[0] != '-')
            continue;
        char* first = std::strchr(line, ':');
        char* second = first ? std::strchr(first + 1, ':') : nullptr;
        if (!second)
            continue;
        // The character before the second colon is the last digit of the record number: in
        // "-200:1:name: Smith" it is '1', and "name: Smith" is shown. One digit is enough to tell
        // neighbouring records apart, as 9 and 10 give '9' and '0'.
        int record = (unsigned char)second[-1];
        bool changed = record != last;
        // A record's first line becomes a heading, so the preformatted block is closed around it
        // and opened again for the record's other lines.
        if (changed) {
            g_page.end(HTML_PRE);
            g_page.start(HTML_H2);
        }
        g_page.text(second + 1);
        g_page.text("\n");
        if (changed) {
            g_page.end(HTML_H2);
            g_page.start(HTML_PRE);
        }
        last = record;
    }
    g_page.text("\n");
    g_page.end(HTML_PRE);
}

void showIndex(LPCSTR address, Anchor* anchor)
{
    g_page.start(HTML_H1);
    g_page.text("Searchable Gopher Index");
    g_page.end(HTML_H1);
    g_page.start(HTML_H2);
    g_page.text(address);
    g_page.end(HTML_H2);
    g_page.start(HTML_ISINDEX);
    g_page.text("\nPlease enter words to search for.\n");
    // A title the anchor already has is kept; the address is only a substitute.
    if (!Anchor_title(anchor))
        Anchor_setTitle(anchor, address);
}

// The names returned here must match names in GopherIconTable, or Gopher_iconBitmap finds no row
// for them.
LPCSTR iconOfType(char type)
{
    switch (type) {
    case '0':
        return "vindel-internal-text";
    case '1':
        return "vindel-internal-dir";
    case '2':
    case '7':
        return "vindel-internal-index";
    case '4':
    case '5':
    case '6':
    case '9':
        return "vindel-internal-binary";
    case '8':
    case 'T':
        return "vindel-internal-telnet";
    case ':':
    case 'I':
    case 'g':
        return "vindel-internal-image";
    case ';':
        return "vindel-internal-movie";
    case '<':
    case 's':
        return "vindel-internal-sound";
    default:
        return "vindel-internal-unknown";
    }
}

// The format handed to FileAccess_formatFromSuffix as its default, chosen from the item type.
FormatAtom* fallbackFormat(char type)
{
    switch (type) {
    case ':':
    case 'I':
    case 'g':
        return Atom_for("image/gif");
    case ';':
    case '<':
    case 's':
        return Atom_for("audio/basic");
    case 'h':
        return Atom_for("text/html");
    // Binary data, a DOS archive, BinHex and uuencoded files are no text:
    // the user is asked where to save them.
    case '9':
    case '5':
    case '4':
    case '6':
        return Atom_for("application/binary");
    default:
        return Atom_for("text/plain");
    }
}

// Callers pass Net_reportFailure's value as `result`. Arguments are evaluated before the call, so
// the failure is reported before closing the socket can change the last Winsock error. The input
// kept for the handle is dropped because a later socket may get the same number.
int16_t closeWith(SOCKET s, int16_t result)
{
    ws11_closesocket(s);
    Net_forgetInput((int)s + FORMAT_HANDLE_SOCKET);
    g_handle = -1;
    return result;
}

} // namespace

void Gopher_setHooks(const GopherHooks* hooks)
{
    // The table is copied, so the caller's need not outlive this call.
    g_hooks = hooks ? *hooks : GopherHooks{};
}

std::string Gopher_unescape(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        // Fewer than two characters follow this '%', so the text ends here: "a%2Fb%4" gives "a/b".
        if (text.size() - i < 3)
            break;
        result += (char)(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return result;
}

std::string Gopher_escapeSelector(const std::string& selector)
{
    fillEscapingSet();
    static const char kHex[] = "0123456789abcdef";
    std::string result;
    // The bytes are taken as unsigned so that those above 127 index g_keep and kHex correctly:
    // 0xE9 becomes "%e9".
    for (unsigned char c : selector) {
        if (g_keep[c]) {
            result += (char)c;
        } else {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result;
}

// `*request` is written only when 0 is returned; after an error it keeps what the caller had in
// it.
int Gopher_parseAddress(LPCSTR address, GopherRequest* request)
{
    if (!address)
        return GOPHER_NULL_ADDRESS;
    if (!*address)
        return GOPHER_EMPTY_ADDRESS;
    fillEscapingSet();
    GopherRequest r;
    r.host = partOf(address, URL_HOST);
    std::string path = partOf(address, URL_PATH | URL_PUNCTUATION);
    // The path starts with '/', then comes the type, then the selector: "/0docs/a" gives type '0'
    // and "docs/a". A shorter path keeps the defaults, type '1' and an empty selector, so the
    // command is just CR LF.
    if (path.size() >= 2) {
        r.type = path[1];
        r.selector = path.substr(2);
    }

    std::string command;
    if (r.type == '7' || r.type == '2') {
        size_t mark = r.selector.find('?');
        // A '?' with nothing after it counts as no query, so the search page is shown.
        if (mark == std::string::npos || mark + 1 >= r.selector.size()) {
            r.searchPage = true;
            *request = r;
            return 0;
        }
        std::string words = r.selector.substr(mark + 1);
        // This must come before unescaping, so that an escaped plus survives: "a+b%2bc" becomes "a
        // b+c".
        for (char& c : words)
            if (c == '+')
                c = ' ';
        // The search bar writes the words escaped; the server wants them as typed.
        words = Gopher_unescape(words);
        std::string selector = Gopher_unescape(r.selector.substr(0, mark));
        // The check needs the decoded text, since "%0d%0a" turns into a line end only then. It
        // also comes before the separating tab is added, which would fail it.
        if (breaksCommand(selector) || breaksCommand(words))
            return GOPHER_BAD_ADDRESS;
        command = selector + (r.type == '7' ? '\t' : ' ') + words;
    } else {
        command = Gopher_unescape(r.selector);
        if (breaksCommand(command))
            return GOPHER_BAD_ADDRESS;
    }
    r.command = command + "\r\n";
    *request = r;
    return 0;
}

// For example, "0About\tdocs/a b\thost\t70" gives the text "About" and the address
// "//host:70/0docs/a%20b".
bool Gopher_menuItem(const char* line, GopherMenuItem* item)
{
    *item = GopherMenuItem{};
    if (!line || !line[0] || !line[1])
        return false;
    char type = line[0];
    const char* rest = line + 1;
    const char* tab = std::strchr(rest, '\t');
    std::string name = tab ? std::string(rest, (size_t)(tab - rest)) : std::string(rest);

    // The selector, the host and the port; a further tab ends the port.
    std::string fields[3];
    int found = 0;
    while (tab && found < 3) {
        const char* start = tab + 1;
        tab = std::strchr(start, '\t');
        fields[found++] = tab ? std::string(start, (size_t)(tab - start)) : std::string(start);
    }
    const std::string& selector = fields[0];

    item->text = name;
    // For type 'w' the selector is itself the full address, so it is neither escaped nor joined to
    // a host.
    if (type == 'w' && found >= 1 && !selector.empty()) {
        item->address = selector;
        item->icon = "vindel-internal-text";
        return true;
    }
    if (found == 3 && type != 'w') {
        // Port "0" means that no port is written into the address.
        std::string host = fields[2] == "0" ? fields[1] : fields[1] + ":" + fields[2];
        std::string address;
        if (type == '8')
            address = selector.empty() ? "telnet://" + host + "/" : "telnet://" + selector + "@" + host + "/";
        else
            address = "//" + host + "/" + type + Gopher_escapeSelector(selector);
        // Type '3' and these three filler addresses lead nowhere, so such lines fall through to
        // plain text.
        if (type != '3' && address != "//error.host:1/0" && address != "//error/0error" && address != "//:/0") {
            item->address = address;
            item->icon = iconOfType(type);
            return true;
        }
    }
    // The type is put back in front because it may be part of the text: a line "Hello" without
    // tabs was split into 'H' and "ello".
    item->text = std::string(1, type) + name;
    return true;
}

// Returns ACCESS_DELIVERED or a negative code. Once the socket is open, every way out goes through
// closeWith.
int16_t Gopher_load(LPCSTR physical, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                    LPCSTR forcedName)
{
    GopherRequest request;
    int parsed = Gopher_parseAddress(physical, &request);
    if (parsed == GOPHER_NULL_ADDRESS || parsed == GOPHER_EMPTY_ADDRESS)
        return (int16_t)parsed;

    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The default port is set before the host text is parsed, since that text may name its own as
    // "host:port".
    address.sin_port = htons(GOPHER_PORT);
    int16_t resolved = Net_parseInetAddress(&address, request.host.c_str());
    if (resolved < 0)
        return resolved;
    if (parsed < 0)
        return (int16_t)parsed;

    // Done with or without a query, so a result page can be searched again.
    if (request.type == '7' || request.type == '2')
        Anchor_setSearchable(anchor);
    if (request.searchPage) {
        if (!beginPage(anchor, format, sink))
            return GOPHER_NO_CONVERSION;
        showIndex(physical, anchor);
        endPage();
        return ACCESS_DELIVERED;
    }

    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return (int16_t)Net_reportFailure("socket");
    g_handle = (int)s + FORMAT_HANDLE_SOCKET;
    std::string status = loadText(IDS_GOPHER_CONNECTING, "Connecting to Gopher server ");
    Status_setText((status + "\"" + request.host + "\"...").c_str());
    if (ws11_connect(s, (const sockaddr*)&address, sizeof address) != 0)
        return closeWith(s, (int16_t)Net_reportFailure("connect"));

    // readLine names no handle, so the input must be bound to this socket before a menu or CSO
    // reply is read.
    Net_bindInput(g_handle);
    Status_setText("Sending Gopher command...");
    if (ws11_send(s, request.command.data(), (int)request.command.size(), 0) == SOCKET_ERROR)
        return closeWith(s, (int16_t)Net_reportFailure("send"));

    int16_t result = ACCESS_DELIVERED;
    bool menu = request.type == '1' || request.type == '7';
    // A forced format wins over the item type, so even a menu is then copied as a document. It
    // takes both the flag and a name.
    if ((forced && forcedName) || (!menu && request.type != '2')) {
        FormatAtom* type = forced && forcedName
                               ? Atom_for(forcedName)
                               : FileAccess_formatFromSuffix(physical, fallbackFormat(request.type));
        int copied = type ? Net_copyToStream(type, format, anchor, g_handle, sink, 0) : ACCESS_DELIVERED;
        // A cut or cancelled transfer is no document.
        if (copied < 0)
            result = (int16_t)copied;
    } else if (!beginPage(anchor, format, sink)) {
        result = GOPHER_NO_CONVERSION;
    } else {
        if (menu)
            parseMenu(anchor);
        else
            parseCso();
        endPage();
        // A page the user cancelled is not the whole page.
        if (cancelRequested)
            result = ACCESS_CANCELLED;
    }
    closeWith(s, 0);
    Status_setText("");
    return result;
}
