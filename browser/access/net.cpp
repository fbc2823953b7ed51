// TCP services and the shared input reader.
#include "net.h"
#include "loadstate.h"
#include "records.h"
#include "services.h"
#include "winmem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Resolves host names through a one-entry cache and reads sockets and files through one shared
// buffer. A caller binds a handle and then draws bytes with Net_getCharacter or Net_readBlock,
// which both call fill when the buffer is used up. Binding another handle copies the unread bytes
// to a side list, from which they return when the first handle is bound again. The state is
// file-wide and unlocked, and the pointers handed out lead into it, so a later lookup or read
// changes what they show.
NetHooks g_hooks;

// The host cache: one name and its first address, as a static entry.
std::string g_cachedName;
// g_entry reaches this through g_addressList, so copying a new address in here updates the entry
// without touching its pointers.
in_addr g_cachedAddress;
char* g_addressList[2] = {(char*)&g_cachedAddress, nullptr};
char* g_noAliases[1] = {nullptr};
hostent g_entry = {nullptr, g_noAliases, AF_INET, 4, g_addressList};

std::string g_localName;

// The reader: the bound handle and its read-ahead.
struct Reader {
    int handle = -1;
    int isFile = 0;
    char* buffer = nullptr;  // NET_READ_SIZE + 1 bytes
    // The unread bytes are those from position up to, not including, end; equal values mean an
    // empty buffer.
    int position = 0;
    int end = 0;
};
Reader g_reader;

// Bytes read ahead from handles that are not bound now.
struct Kept {
    int handle;
    int isFile;
    std::string bytes;
};
std::vector<Kept> g_kept;

// Four decimal numbers of 0..255 separated by dots, nothing else.
bool parseDotted(const char* host, unsigned char bytes[4])
{
    const char* p = host;
    for (int i = 0; i < 4; ++i) {
        // Each part needs a digit, which refuses "" and "1..2.3".
        if (*p < '0' || *p > '9')
            return false;
        unsigned value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (unsigned)(*p++ - '0');
            // The limit of three digits also keeps value below 1000, so it cannot overflow.
            if (++digits > 3)
                return false;
        }
        if (value > 255)
            return false;
        bytes[i] = (unsigned char)value;
        if (i < 3 && *p++ != '.')
            return false;
    }
    // Text left after the fourth number, as in "1.2.3.4.5", makes it no address.
    return *p == '\0';
}

// Leaves the reader as it is; the caller resets position and end afterwards.
void keepUnread()
{
    if (g_reader.handle == -1 || g_reader.position >= g_reader.end)
        return;
    g_kept.push_back({g_reader.handle, g_reader.isFile,
                      std::string(g_reader.buffer + g_reader.position, (size_t)(g_reader.end - g_reader.position))});
}

// One read into the buffer: the count, 0 at the end, or a negated error.
int fill()
{
    // Drops whatever is in the buffer, so it may be called only when all of it has been read.
    g_reader.position = g_reader.end = 0;
    int count;
    // Handle 42 means socket 32; below 10 it is a file even without isFile.
    if (g_reader.isFile || g_reader.handle < 10) {
        UINT read = _lread((HFILE)g_reader.handle, g_reader.buffer, NET_READ_SIZE);
        count = read == (UINT)HFILE_ERROR ? -1 : (int)read;
    } else {
        count = ws11_recv((SOCKET)(g_reader.handle - 10), g_reader.buffer, NET_READ_SIZE, 0);
        if (count == SOCKET_ERROR) {
            int error = ws11_WSAGetLastError();
            // An error code of 0 still becomes -1, so a failure is not taken for the end of the
            // input.
            count = error ? -error : -1;
        }
    }
    if (count > 0)
        g_reader.end = count;
    return count;
}

void showProgress()
{
    std::snprintf(transferState.statusText, sizeof transferState.statusText, "Transfering %s %s: %ld bytes",
                  transferState.imageTransfer ? "inline image " : "", transferState.name,
                  (long)transferState.byteCount);
    if (transferState.statusText[0] && g_hooks.viewLoading && g_hooks.viewLoading())
        Status_setText(transferState.statusText);
}

} // namespace

void Net_setHooks(const NetHooks* hooks)
{
    g_hooks = hooks ? *hooks : NetHooks{};
}

hostent* Net_lookupHost(LPCSTR name)
{
    if (!name)
        return nullptr;
    // Host names ignore case, so another spelling still hits the cache.
    if (!g_cachedName.empty() && Str_caseCompare(g_cachedName.c_str(), name) == 0)
        return &g_entry;
    hostent* found = g_hooks.gethostbyname ? g_hooks.gethostbyname(name) : ws11_gethostbyname(name);
    if (!found || found->h_addrtype != AF_INET || found->h_length < 4 || !found->h_addr_list ||
        !found->h_addr_list[0]) {
        // A failed lookup empties the cache and is not remembered, so the next call asks the
        // resolver again.
        g_cachedName.clear();
        return nullptr;
    }
    // Copied out because Winsock reuses its hostent for later calls.
    std::memcpy(&g_cachedAddress, found->h_addr_list[0], 4);
    g_cachedName = name;
    return &g_entry;
}

int16_t Net_parseInetAddress(sockaddr_in* address, LPCSTR text)
{
    if (!address || !text)
        return NET_HOST_NOT_FOUND;
    // A longer text is no host name: it is not cut into one.
    size_t length = std::strlen(text);
    if (length > NET_HOST_LENGTH)
        return NET_HOST_NOT_FOUND;
    char host[NET_HOST_LENGTH + 1];
    std::memcpy(host, text, length + 1);

    if (char* colon = std::strchr(host, ':')) {
        *colon = '\0';
        if (colon[1] >= '0' && colon[1] <= '9') {
            // The loop stops once port passes 65535, so a long number cannot overflow. "host:8080"
            // sets 8080; "host:70000" leaves the caller's port.
            unsigned long port = 0;
            for (const char* p = colon + 1; *p >= '0' && *p <= '9' && port <= 65535; ++p)
                port = port * 10 + (unsigned long)(*p - '0');
            if (port <= 65535)
                address->sin_port = htons((u_short)port);
        }
    }

    unsigned char bytes[4];
    // A name may begin with a digit too; whatever parseDotted refuses is looked up.
    if (host[0] >= '0' && host[0] <= '9' && parseDotted(host, bytes)) {
        std::memcpy(&address->sin_addr, bytes, 4);
        return 0;
    }
    std::string status = std::string("Doing nameserver lookup on \"") + host + "\"...";
    Status_setText(status.c_str());
    hostent* entry = Net_lookupHost(host);
    if (!entry)
        return NET_HOST_NOT_FOUND;
    std::memcpy(&address->sin_addr, entry->h_addr_list[0], 4);
    return 0;
}

LPCSTR Net_localHostName()
{
    if (g_localName.empty())
        g_localName = "localhost";
    return g_localName.c_str();
}

// Must follow the failed call directly, since another socket call can replace the last error.
int Net_reportFailure(LPCSTR)
{
    return -ws11_WSAGetLastError();
}

void Net_bindInput(int handle)
{
    Net_bindInputAs(handle, 0);
}

void Net_bindInputAs(int handle, int isFile)
{
    // Reduced to 0 or 1 because it is compared with the stored flags.
    isFile = isFile ? 1 : 0;
    // Without a buffer nothing is bound, and the read functions answer -1.
    if (!g_reader.buffer && !(g_reader.buffer = (char*)winmem_alloc(NET_READ_SIZE + 1)))
        return;
    // Binding the same handle again keeps its unread bytes in place.
    if (handle == g_reader.handle && isFile == g_reader.isFile)
        return;
    // Has to run while the reader still holds the old handle and its positions.
    keepUnread();
    g_reader.handle = handle;
    g_reader.isFile = isFile;
    g_reader.position = g_reader.end = 0;
    for (auto kept = g_kept.begin(); kept != g_kept.end(); ++kept)
        if (kept->handle == handle && kept->isFile == isFile) {
            // Read ahead in at most NET_READ_SIZE bytes, so it fits the buffer.
            std::memcpy(g_reader.buffer, kept->bytes.data(), kept->bytes.size());
            g_reader.end = (int)kept->bytes.size();
            g_kept.erase(kept);
            break;
        }
}

// Windows can give the number of a closed handle to a new one, which would then be served the old
// one's bytes.
void Net_forgetInput(int handle)
{
    for (auto kept = g_kept.begin(); kept != g_kept.end();)
        kept = kept->handle == handle ? g_kept.erase(kept) : kept + 1;
    if (g_reader.handle == handle) {
        g_reader.handle = -1;
        g_reader.position = g_reader.end = 0;
    }
}

int Net_getCharacter(int progress)
{
    if (!g_reader.buffer || g_reader.handle == -1)
        return -1;
    // Unsigned, so byte 0xFF returns as 255 and not as the -1 of the end.
    unsigned char byte;
    // Skipped carriage returns are not counted in byteCount, and the buffer may be refilled
    // between two of them.
    do {
        if (g_reader.position >= g_reader.end && fill() <= 0)
            return -1;
        byte = (unsigned char)g_reader.buffer[g_reader.position++];
    } while (byte == 13);
    ++transferState.byteCount;
    if ((transferState.byteCount & 0xFF) == 0 && progress)
        showProgress();
    return byte;
}

// Hands out the bytes unchanged, carriage returns included, and leaves byteCount alone. The data
// stays valid until the buffer is filled, rebound or freed.
int Net_readBlock(const char** data)
{
    if (!g_reader.buffer || g_reader.handle == -1)
        return -1;
    if (g_reader.position >= g_reader.end) {
        int count = fill();
        if (count <= 0)
            return count;
    }
    *data = g_reader.buffer + g_reader.position;
    int count = g_reader.end - g_reader.position;
    g_reader.position = g_reader.end;
    return count;
}

void Net_freeInput()
{
    winmem_free(g_reader.buffer);
    // Resets the handle to -1 and the buffer to null, so a later bind allocates afresh.
    g_reader = Reader{};
    g_kept.clear();
}
