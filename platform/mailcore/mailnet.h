// One line-oriented TCP connection of the mail libraries, over the Windows
// Sockets 1.1 blocking layer: every wait lets the task's messages run, ends
// with a cancel or WM_QUIT, and gives up after the layer's time-out.
#pragma once
#include "ws11.h"

#include <string>
#include <vector>

namespace mail {

enum NetResult {
    NetOk = 0,
    NetNoSockets,   // Windows Sockets cannot be started or gave no socket
    NetUnknownHost,
    NetRefused,
    NetUnreachable,
    NetTimeout,     // the peer stayed silent for the whole time-out
    NetClosed,      // the peer ended the connection
    NetReset,
    NetCancelled,   // cancelled, or the task is quitting
    NetTooLong,     // a line beyond the limit
    NetBusy,        // a call of this module is already waiting
    NetFailed,
};

// The longest line taken from a peer; a longer one ends the connection.
constexpr size_t kLongestLine = 16u * 1024 * 1024;

class Connection {
public:
    Connection() = default;
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    NetResult Open(const std::string& host, int port);
    bool IsOpen() const { return s_ != INVALID_SOCKET; }
    void Close();
    NetResult Send(const char* data, size_t length);
    NetResult Send(const std::string& text) { return Send(text.data(), text.size()); }
    // A line without its LF and the CRs before it.
    NetResult ReadLine(std::string& line);
    // This end's address as an address literal ("[127.0.0.1]").
    std::string LocalLiteral() const;

private:
    NetResult Fill();

    SOCKET s_ = INVALID_SOCKET;
    std::vector<char> buf_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

// The layer's time-out from a settings value in seconds (at least 1).
void SetTimeoutSeconds(int seconds);
// Windows Sockets started once per module.
bool StartSockets();
// What went wrong, in words for a message box.
const char* NetText(NetResult result);

} // namespace mail
