// A DDEML client of our own, as an automation program would be: it talks to
// a server in another process, and pumps for the extra acknowledgement Wine
// posts after a request before its next transaction.
#pragma once
#include <windows.h>
#include <ddeml.h>

#include <string>
#include <vector>

class DdeClient {
public:
    DdeClient();
    ~DdeClient();
    bool ok() const { return instance_ != 0; }

    bool Connect(const char* service, const char* topic);
    void Disconnect();
    // The data of a request (its bytes, NUL included), or false with error().
    bool Request(const char* item, UINT format, std::string& data);
    // The server's answer to a poke: true when acknowledged.
    bool Poke(const char* item, const void* data, DWORD size, UINT format = CF_TEXT);
    bool Execute(const std::string& command);
    // The (service, topic) pairs that answer a wildcard connect (null: any).
    std::vector<std::pair<std::string, std::string>> Wild(const char* service, const char* topic);
    // The same poke in the DDE protocol itself, without DDEML: the initiate
    // goes to each top-level window with a bound of its own, so a window
    // that never answers cannot hold it. True when acknowledged.
    bool RawPoke(const char* service, const char* topic, const char* item, const std::string& text);
    UINT error() const { return error_; }
    DWORD timeoutMs = 10000;

private:
    std::string Name(HSZ hsz);
    void PumpAck();
    DWORD instance_ = 0;
    HCONV conversation_ = nullptr;
    UINT error_ = 0;
};
