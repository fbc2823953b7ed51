// What the store's tests share: small helpers over a fresh mail directory.
#pragma once
#include "faultio.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace storetest {

// A fresh mail directory, made the program's.
std::string FreshStore(const std::string& name);
std::string Bytes(const std::string& path);
void Put(const std::string& path, const std::string& bytes);
std::string Hex(const std::string& bytes);
std::string Unhex(const std::string& hex);  // blanks and line ends ignored

// A record of the index of `folder` ("QM_INBOX") in the program's directory.
std::vector<IndexRecord> Records(const std::string& base);
// The bytes of every live message of a folder, in record order; a record
// outside its file fails the test.
std::vector<std::string> LiveMessages(const std::string& base);

// The files of a folder made directly: messages appended with their records.
void WriteFolder(const std::string& base, const std::vector<std::string>& messages,
                 const std::vector<bool>& deleted = {});

// A composed message, owning its blocks.
struct Outgoing {
    explicit Outgoing(const std::string& to, const std::string& subject, const std::string& body);
    ~Outgoing();
    Outgoing(const Outgoing&) = delete;
    Outgoing& operator=(const Outgoing&) = delete;
    void Attach(const std::string& path, const std::string& title);
    MAILMSG msg{};
};

} // namespace storetest
