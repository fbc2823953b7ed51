/*
 * Holds a blocking, line-based conversation with one TCP server. Open resolves the host, connects
 * and sizes the receive buffer; after that Send writes straight to the socket, while ReadLine
 * takes lines from the buffer and calls Fill when it runs out. The bytes from pos_ up to end_ are
 * received but not yet handed out, so Open and Close reset both and no data of an earlier
 * connection leaks into the next. Socket error codes pass through ResultOf and come back as a
 * NetResult, which NetText puts into words.
 */
#include "mailnet.h"

#include <cstring>

namespace mail {

namespace {

// One recv of this size or more goes straight into our buffer (a Wine socket
// call is a round trip to its server: read big, serve small).
constexpr size_t kBuffer = 256 * 1024;

// The four resolver errors, even the temporary WSATRY_AGAIN, all become NetUnknownHost. A code
// without a case here ends as NetFailed.
NetResult ResultOf(int error)
{
    switch (error) {
    case WSAETIMEDOUT: return NetTimeout;
    case WSAECONNREFUSED: return NetRefused;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN: return NetUnreachable;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET: return NetReset;
    case WSAEINTR: return NetCancelled;
    case WSAEINPROGRESS: return NetBusy;
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
    case WSANO_RECOVERY:
    case WSATRY_AGAIN: return NetUnknownHost;
    case WSAEMFILE:
    case WSAENOBUFS:
    case WSANOTINITIALISED: return NetNoSockets;
    default: return NetFailed;
    }
}

} // namespace

// Only success is remembered: after a failed start the flag stays false, so the next call tries
// again.
bool StartSockets()
{
    static bool started = false;
    if (!started) {
        WSADATA data;
        started = ws11_WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    return started;
}

void SetTimeoutSeconds(int seconds)
{
    if (seconds < 1)
        seconds = 1;
    // The cap of a day also keeps the product within a DWORD: 86,400 seconds give 86,400,000 ms,
    // while 4,294,968 seconds would already wrap.
    if (seconds > 24 * 60 * 60)
        seconds = 24 * 60 * 60;
    ws11_SetTimeout((DWORD)seconds * 1000);
}

const char* NetText(NetResult result)
{
    switch (result) {
    case NetOk: return "no error";
    case NetNoSockets: return "Windows Sockets cannot be used";
    case NetUnknownHost: return "the host name is not known";
    case NetRefused: return "the server refused the connection";
    case NetUnreachable: return "the server cannot be reached";
    case NetTimeout: return "the server did not answer in time";
    case NetClosed: return "the server closed the connection";
    case NetReset: return "the connection was reset";
    case NetCancelled: return "the operation was cancelled";
    case NetTooLong: return "the server sent a line that is far too long";
    case NetBusy: return "another network call is still running";
    default: return "the network operation failed";
    }
}

NetResult Connection::Open(const std::string& host, int port)
{
    Close();
    if (!StartSockets())
        return NetNoSockets;
    hostent* entry = ws11_gethostbyname(host.c_str());
    // A lookup that fails without leaving an error code must still report a failure, so zero is
    // replaced by WSAHOST_NOT_FOUND.
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0])
        return ResultOf(ws11_WSAGetLastError() ? ws11_WSAGetLastError() : WSAHOST_NOT_FOUND);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof address.sin_addr);
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return ResultOf(ws11_WSAGetLastError());
    if (ws11_connect(s, (sockaddr*)&address, sizeof address) != 0) {
        // Fetch the error before closing the socket, since the close may change the last error.
        NetResult r = ResultOf(ws11_WSAGetLastError());
        ws11_closesocket(s);
        return r;
    }
    BOOL on = TRUE;
    // Lets short command lines leave at once instead of waiting for earlier data to be
    // acknowledged. The result is ignored because the connection works without the option.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&on, sizeof on);
    s_ = s;
    buf_.resize(kBuffer);
    pos_ = end_ = 0;
    return NetOk;
}

void Connection::Close()
{
    if (s_ != INVALID_SOCKET) {
        // Not while a call of the layer waits: that socket is the one it watches.
        if (!ws11_WSAIsBlocking())
            ws11_closesocket(s_);
        else
            closesocket(s_);
        s_ = INVALID_SOCKET;
    }
    pos_ = end_ = 0;
}

std::string Connection::LocalLiteral() const
{
    sockaddr_in address{};
    int length = sizeof address;
    if (s_ == INVALID_SOCKET || getsockname(s_, (sockaddr*)&address, &length) != 0)
        return "[127.0.0.1]";
    // inet_ntoa returns a static buffer, so its text is copied into the string at once.
    return std::string("[") + inet_ntoa(address.sin_addr) + "]";
}

NetResult Connection::Send(const char* data, size_t length)
{
    if (s_ == INVALID_SOCKET)
        return NetClosed;
    while (length > 0) {
        // The length argument is an int, hence pieces of at most 1 GB. Each call that does not
        // fail counts as the whole piece sent, which relies on ws11_send returning only when all
        // of it is taken.
        int piece = length > (1u << 30) ? (1 << 30) : (int)length;
        if (ws11_send(s_, data, piece, 0) == SOCKET_ERROR)
            return ResultOf(ws11_WSAGetLastError());
        data += piece;
        length -= (size_t)piece;
    }
    return NetOk;
}

NetResult Connection::Fill()
{
    if (s_ == INVALID_SOCKET)
        return NetClosed;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buf_.size())
        buf_.resize(buf_.size() * 2);
    int n = ws11_recv(s_, buf_.data() + end_, (int)(buf_.size() - end_), 0);
    if (n == 0)
        return NetClosed;
    if (n < 0)
        return ResultOf(ws11_WSAGetLastError());
    end_ += (size_t)n;
    return NetOk;
}

NetResult Connection::ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        const char* start = buf_.data() + pos_;
        const void* lf = pos_ < end_ ? std::memchr(start, '\n', end_ - pos_) : nullptr;
        size_t take = lf ? (size_t)((const char*)lf - start) : end_ - pos_;
        // Checked before appending, so the line never grows past the limit. CRs count towards it,
        // as they are stripped only at the end.
        if (line.size() + take > kLongestLine)
            return NetTooLong;
        line.append(start, take);
        pos_ += take;
        if (lf) {
            ++pos_;
            // Stripping works on the assembled line, so a CR LF split between two receives is
            // handled: "+OK\r" followed by "\n" still gives "+OK".
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            return NetOk;
        }
        // Everything buffered has moved into the line, so the next receive can use the whole
        // buffer. If it fails, the line keeps the partial text.
        pos_ = end_ = 0;
        NetResult r = Fill();
        if (r != NetOk)
            return r;
    }
}

} // namespace mail
