// The load manager.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "loadmgr.h"
#include "doccache.h"
#include "loadres.h"
#include "loadstate.h"
#include "services.h"
#include "url.h"
#include "winmem.h"

#include <cstdio>
#include <cstring>

namespace {

AccessHooks g_hooks;
// Holds pointers to the static records below; null until the first registration or resolution
// builds it.
WList g_protocols;

AccessMethod g_ftp = {"ftp", nullptr};
AccessMethod g_news = {"news", nullptr};
AccessMethod g_gopher = {"gopher", nullptr};
AccessMethod g_http = {"http", nullptr};
AccessMethod g_file = {"file", nullptr};
AccessMethod g_telnet = {"telnet", nullptr};
AccessMethod g_tn3270 = {"tn3270", nullptr};
AccessMethod g_rlogin = {"rlogin", nullptr};
AccessMethod g_mailto = {"mailto", nullptr};
AccessMethod g_newspost = {"newspost", nullptr};

// Runs both when the hooks change and when the table is registered, so the two may come in either
// order. The table holds pointers to these records, so records already registered pick up the new
// routines. An empty hook leaves a null routine, which makes resolution pass over that record.
void bindRoutines()
{
    g_ftp.load = g_hooks.FileAccess_load;
    g_news.load = g_hooks.News_load;
    g_gopher.load = g_hooks.Gopher_load;
    g_http.load = g_hooks.Http_load;
    g_file.load = g_hooks.FileAccess_load;
    g_telnet.load = g_tn3270.load = g_rlogin.load = g_hooks.Telnet_load;
    g_mailto.load = g_hooks.Mailto_load;
    g_newspost.load = g_hooks.News_loadPost;
}

// The entries from -10035 down are Winsock error codes with the sign turned, so -10054 is
// WSAECONNRESET. A status that is not listed brings up no error box at all.
const struct {
    int status;
    UINT id;
} kErrorTexts[] = {
    {-10, IDS_ERR_NOT_AVAILABLE},      {-11, IDS_ERR_FORBIDDEN},          {-12, IDS_ERR_INTERNAL},
    {-13, IDS_ERR_EOF},                {-14, IDS_ERR_CANCELLED},          {-15, IDS_ERR_NO_LINK_NAME},
    {-16, IDS_ERR_NO_HOST},            {-17, IDS_ERR_CONVERT},            {-18, IDS_ERR_FTP_LOGIN},
    {-19, IDS_ERR_FTP_CONTROL},        {-20, IDS_ERR_FTP_LOST},           {-21, IDS_ERR_NO_PASV},
    {-22, IDS_ERR_FTP_DIRECTORY},      {-23, IDS_ERR_NO_SUCH_FILE},       {-24, IDS_ERR_SERVER},
    {-25, IDS_ERR_LOCAL_FILE},         {-26, IDS_ERR_MAILTO},             {-27, IDS_ERR_NEWS_HOST},
    {-28, IDS_ERR_NO_ARTICLE},         {-30, IDS_ERR_FTP_NOT_FOUND},      {-31, IDS_ERR_NO_HEADER},
    {-32, IDS_ERR_MEMORY},             {-33, IDS_ERR_WRITE},              {-10000, IDS_ERR_NET_CANCELLED},   {-10035, IDS_ERR_WOULD_BLOCK},
    {-10036, IDS_ERR_IN_PROGRESS},     {-10037, IDS_ERR_SOCKET_IN_USE},   {-10038, IDS_ERR_NOT_A_SOCKET},
    {-10050, IDS_ERR_NET_DOWN},        {-10051, IDS_ERR_NET_UNREACHABLE}, {-10052, IDS_ERR_NET_RESET},
    {-10053, IDS_ERR_CONN_ABORTED},    {-10054, IDS_ERR_CONN_RESET},      {-10055, IDS_ERR_NO_BUFFERS},
    {-10057, IDS_ERR_NOT_CONNECTED},   {-10058, IDS_ERR_NET_SHUTDOWN},    {-10060, IDS_ERR_TIMED_OUT},
    {-10061, IDS_ERR_REFUSED},         {-10063, IDS_ERR_NAME_TOO_LONG},   {-10064, IDS_ERR_HOST_DOWN},
    {-10065, IDS_ERR_HOST_UNREACHABLE},
};

void showError(int status)
{
    UINT id;
    // A picture that fails shows the broken picture, not a box per picture.
    if (inlineImageMark)
        return;
    if (Access_errorTextId(status, &id))
        ErrorBox_showIdFar(id, 0, 0);
}

// '*', '-', '.', the digits, '@', the letters and '_' stay as they are.
bool acceptable(unsigned char c)
{
    return c == '*' || c == '-' || c == '.' || c == '@' || c == '_' || (c >= '0' && c <= '9') ||
           (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void appendEscaped(std::string& out, unsigned char c)
{
    // Room for '%', two hex digits and the terminator: byte 10 becomes "%0A". The unsigned
    // parameter keeps a byte above 127 at two digits.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
}

// The text without leading and trailing bytes up to 32; `blank` replaces the
// inner ones (0: they are escaped like any other).
std::string escapeWords(LPCSTR text, char blank)
{
    // Bytes are read as unsigned, since a signed char above 127 would be negative and pass for a
    // blank in the tests against 32.
    const unsigned char* start = (const unsigned char*)(text ? text : "");
    while (*start && *start <= 32)
        ++start;
    const unsigned char* end = start + std::strlen((const char*)start);
    while (end > start && end[-1] <= 32)
        --end;
    std::string out;
    // With '+' as `blank`, "  a b+c " gives "a+b%2Bc": a typed '+' is escaped and so stays
    // distinct from a blank. With 0 the result is "a%20b%2Bc".
    for (const unsigned char* p = start; p < end; ++p) {
        if (*p <= 32 && blank)
            out += blank;
        else if (*p < 128 && acceptable(*p))
            out += (char)*p;
        else
            appendEscaped(out, *p);
    }
    return out;
}

void resetTransfer()
{
    transferState.byteCount = 0;
    transferState.imageTransfer = 0;
    transferState.name[0] = '\0';
    transferState.statusText[0] = '\0';
}

// The file name of the address: the text after the last '/' of its path.
void nameTransfer(LPCSTR address)
{
    char* path = Url_parse(address, "", URL_PATH | URL_PUNCTUATION);
    if (!path) {
        Transfer_setName("");
        return;
    }
    // A path that ends in '/' has nothing after it and is used whole: "docs/a.gif" gives "a.gif",
    // but "docs/" stays "docs/". The name points into `path`, so the path is freed only after
    // Transfer_setName has copied it.
    const char* slash = std::strrchr(path, '/');
    Transfer_setName(slash && slash[1] ? slash + 1 : path);
    winmem_free(path);
}

void forgetRedirect()
{
    // The pointer is cleared together with the free, since the next pass calls this again and
    // loadLoop tests it for null.
    winmem_free(redirectAddress);
    redirectAddress = nullptr;
}

} // namespace

void Access_setHooks(const AccessHooks* hooks)
{
    g_hooks = hooks ? *hooks : AccessHooks{};
    bindRoutines();
}

// The table keeps the pointer, not a copy, so the record must outlive the table. Resolution
// registers the built-in protocols only while the table is null; a caller that adds its own record
// first must call Access_registerProtocols itself.
void Access_addProtocol(AccessMethod* record)
{
    if (!record)
        return;
    if (!g_protocols && !(g_protocols = WList_new()))
        return;
    WList_addObject(g_protocols, record);
}

void Access_registerProtocols()
{
    bindRoutines();
    AccessMethod* records[] = {&g_ftp,    &g_news,   &g_gopher, &g_http,   &g_file,
                               &g_telnet, &g_tn3270, &g_rlogin, &g_mailto, &g_newspost};
    for (AccessMethod* record : records)
        Access_addProtocol(record);
}

void Access_freeProtocols()
{
    WList_delete(g_protocols);
    g_protocols = nullptr;
}

// Returns 1 when the status has a text. `id` may be null for a caller that only wants to know
// that; it is left untouched when the status is unknown.
int Access_errorTextId(int status, UINT* id)
{
    for (const auto& entry : kErrorTexts)
        if (entry.status == status) {
            if (id)
                *id = entry.id;
            return 1;
        }
    return 0;
}

// Decides what is sent and who sends it: the physical address and the protocol record are both
// stored in the anchor, where Access_load picks them up. Returns 0, or ACCESS_NOT_AVAILABLE when
// no record with a load routine matches.
int Access_resolvePhysical(LPCSTR address, ParentAnchor* anchor)
{
    if (!address || !anchor)
        return ACCESS_NOT_AVAILABLE;
    Anchor_setPhysical(anchor, address);
    char* access = Url_parse(address, "file:", URL_ACCESS);
    // Scheme names are the same in either case ("HTTP" is "http").
    for (char* p = access; p && *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = (char)(*p - 'A' + 'a');
    char* host = Url_parse(address, "file:", URL_HOST);
    char* proxy = access && host && g_hooks.ProxyTable_lookup ? g_hooks.ProxyTable_lookup(access, host) : nullptr;
    // Written on every resolution that gets this far, so a direct load does not inherit the mark
    // of an earlier one through a proxy.
    usingProxy = proxy ? 1 : 0;
    if (proxy) {
        // The whole original address goes behind the proxy's closing '/', and the access name is
        // then taken from the proxy. A gopher address behind an http proxy is thus loaded by the
        // http record.
        Str_appendCopy(&proxy, address);
        Anchor_setPhysical(anchor, proxy);
        winmem_free(access);
        access = Url_parse(proxy, "http:", URL_ACCESS);
        winmem_free(proxy);
    }
    winmem_free(host);

    if (!g_protocols)
        Access_registerProtocols();
    AccessMethod* found = nullptr;
    WList cursor = g_protocols;
    // A record without a routine does not end the search even when its name matches, so a later
    // one with the same name can still serve.
    while (AccessMethod* record = (AccessMethod*)WList_nextObject(&cursor))
        if (access && record->name && record->load && std::strcmp(record->name, access) == 0) {
            found = record;
            break;
        }
    winmem_free(access);
    if (!found)
        return ACCESS_NOT_AVAILABLE;
    Anchor_setProtocol(anchor, found);
    return 0;
}

// Makes one pass: resolve, then call the protocol. It returns the protocol's own result, so a
// redirect or authorization request comes back as a non-negative value for loadLoop to act on. It
// shows no error itself.
int16_t Access_load(LPCSTR address, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                    LPCSTR forcedName)
{
    // The guard comes first: a refused nested load must not clear the running load's Cancel.
    if (loadActive)
        return -14;
    cancelRequested = 0;
    transferFailure = 0;
    int resolved = Access_resolvePhysical(address, anchor);
    if (resolved < 0)
        return (int16_t)resolved;
    // A reply without a Location must not send the loop to an old one.
    forgetRedirect();
    AccessMethod* protocol = Anchor_protocol(anchor);
    // While this is set, a load started from inside the protocol routine is turned away with -14.
    // Resolution accepts only records with a routine, so `load` is not null here.
    loadActive = 1;
    int16_t result = protocol->load(Anchor_physical(anchor), anchor, format, sink, forced, forcedName);
    loadActive = 0;
    // A stream that could not take the data spoils what the protocol delivered.
    if (result >= 0 && transferFailure)
        result = transferFailure;
    // A failure of the protocol itself is kept even if a stream failed too. The transfer state is
    // reset only on success, and a redirect counts as success here.
    if (result < 0)
        return result;
    resetTransfer();
    return result;
}

namespace {

// Repeats Access_load until a pass delivers, fails or exceeds a limit. Returns 1 only for
// ACCESS_DELIVERED; ACCESS_HANDLED ends with 0 and no error box, since there is no document to
// show.
int loadLoop(LPCSTR address, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
             LPCSTR forcedName)
{
    std::string current = address;
    int redirects = 0, authorizations = 0, payments = 0;
    for (;;) {
        // Taken anew for each pass, so that the removal below covers just what this pass built.
        const uint32_t passMade = DocCache_serial();
        int16_t result = Access_load(current.c_str(), anchor, format, sink, forced, forcedName);
        if (result < 0) {
            // A blocking call that was cancelled counts as the user's Cancel: the flag is set for
            // the callers and no box appears.
            if (cancelRequested || result == ACCESS_BLOCKING_CANCELLED)
                cancelRequested = 1;
            else
                showError(result);
            return 0;
        }
        if (result != ACCESS_REDIRECT && result != ACCESS_AUTHORIZE && result != ACCESS_PAYMENT)
            return result == ACCESS_DELIVERED ? 1 : 0;

        // A reply that sends the loop elsewhere is no page: what its body built
        // is not kept under the address that asked.
        DocCache_removeSince(passMade);
        if (g_hooks.windowHistoryRecording && g_hooks.windowHistoryRecording() && g_hooks.DropWindowHistory)
            g_hooks.DropWindowHistory(current.c_str());
        // A Cancel that came while the server asked again ends the load.
        if (cancelRequested)
            return 0;
        // Each kind of retry has its own counter, raised only by its own result. With a limit of
        // 20 the twentieth redirect is still followed and the twenty-first ends the load.
        // Authorization and payment leave `current` alone, so the same address is asked again.
        bool tooMany = (result == ACCESS_REDIRECT && ++redirects > ACCESS_MAX_REDIRECTS) ||
                       (result == ACCESS_AUTHORIZE && ++authorizations > ACCESS_MAX_AUTHORIZATIONS) ||
                       (result == ACCESS_PAYMENT && ++payments > ACCESS_MAX_PAYMENTS);
        if (tooMany) {
            showError(ACCESS_SERVER_ERROR);
            return 0;
        }
        if (result == ACCESS_REDIRECT) {
            // The Location may be relative to the document that named it (never
            // to its '#' part).
            char* base = Url_parse(current.c_str(), "", URL_DOCUMENT);
            // A missing Location, a blank one and a failed parse all end up as a null or empty
            // target, which is reported as a server error.
            char* target = base && redirectAddress && *Str_strip(redirectAddress)
                               ? Url_parse(Str_strip(redirectAddress), base, URL_ALL)
                               : nullptr;
            winmem_free(base);
            if (!target || !*target) {
                winmem_free(target);
                showError(ACCESS_SERVER_ERROR);
                return 0;
            }
            // The anchor follows the redirect only if it still bears the address that was just
            // asked; one loaded under another address keeps its name. The test needs the old
            // `current`, so it comes before the assignment.
            if (anchor->address && current == anchor->address)
                Anchor_rename(anchor, target);
            current = target;
            winmem_free(target);
        }
    }
}

} // namespace

int Access_loadDocument(LPCSTR address, ParentAnchor* anchor, FormatAtom* format, Stream* sink, int16_t forced,
                        LPCSTR forcedName)
{
    if (!address || !anchor)
        return 0;
    // A nested load leaves the running one's length and transfer name alone.
    if (loadActive) {
        // When the running load is already being cancelled, the refusal stays silent.
        if (!cancelRequested)
            showError(-14);
        return 0;
    }
    contentLength = 0;
    nameTransfer(address);
    // What a failed load built is no document: it is not kept for the next visit.
    uint32_t firstMade = DocCache_serial();
    // `firstMade` spans all passes of the loop. Since ACCESS_HANDLED also returns 0, documents
    // built during such a load are removed as well.
    int loaded = loadLoop(address, anchor, format, sink, forced, forcedName);
    if (!loaded)
        DocCache_removeSince(firstMade);
    return loaded;
}

int Access_loadAddress(LPCSTR address, int16_t forced, LPCSTR forcedName)
{
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(address));
    if (!anchor)
        return 0;
    return Access_loadDocument(address, anchor, wantedFormat ? wantedFormat : Atom_for("www/present"), nullptr,
                               forced, forcedName);
}

// The second parameter is ignored: the format is not forced, and the reply goes to `sink`.
int Access_loadToStream(LPCSTR address, int16_t, Stream* sink)
{
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(address));
    if (!anchor)
        return 0;
    return Access_loadDocument(address, anchor, wantedFormat ? wantedFormat : Atom_for("www/present"), sink, 0,
                               nullptr);
}

std::string Access_escapeSearchWords(LPCSTR text)
{
    return escapeWords(text, 0);
}

// Walks the string by its length, so embedded zero bytes are escaped too and outer blanks are
// kept: " a" gives "%20a".
std::string Access_escapeFormText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 128 && acceptable(c))
            out += (char)c;
        else
            appendEscaped(out, c);
    }
    return out;
}

int Access_searchIndex(Anchor* anchor, LPCSTR words)
{
    char* base = Anchor_addressOf(anchor);
    if (!base)
        return 0;
    std::string query = base;
    // The old query is cut first, so a second search replaces the first: "index?old" with the
    // words "new term" becomes "index?new+term".
    if (size_t mark = query.find('?'); mark != std::string::npos)
        query.erase(mark);
    query += "?" + escapeWords(words, '+');
    // Str_strip works on this duplicate, which must live until Url_parse has read it; the same
    // goes for `base`.
    char* stripped = Str_duplicate(query.c_str());
    char* address = stripped ? Url_parse(Str_strip(stripped), base, URL_DOCUMENT) : nullptr;
    winmem_free(stripped);
    winmem_free(base);
    if (!address)
        return 0;
    int result = 0;
    // Without an active view nothing is loaded and the result is 0; without a disk mode hook the
    // page goes to the view.
    if (g_hooks.hasActiveView && g_hooks.hasActiveView() && g_hooks.View_LoadDocument)
        result = g_hooks.View_LoadDocument(address, g_hooks.View_loadToDiskMode ? g_hooks.View_loadToDiskMode() : 0);
    winmem_free(address);
    return result;
}

void Alert_show(LPCSTR) {}

void Progress_show(LPCSTR) {}

// Null means Cancel or no dialog hook, and callers cannot tell the two apart. Otherwise the caller
// owns the winmem string.
char* Prompt_ask(LPCSTR message, LPCSTR defaultText)
{
    return g_hooks.PromptDlg_run ? g_hooks.PromptDlg_run(137, message, defaultText ? defaultText : "") : nullptr;
}

char* Prompt_password(LPCSTR message)
{
    return g_hooks.PromptDlg_run ? g_hooks.PromptDlg_run(138, message, "") : nullptr;
}
