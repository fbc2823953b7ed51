// What the store's tests share: small helpers over a fresh mail directory.
#pragma once
#include "faultio.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace storetest {

// One key of QORWIN.INI for the length of a test.
class IniKey {
public:
    IniKey(const char* section, const char* key, const std::string& value);
    ~IniKey();
    IniKey(const IniKey&) = delete;
    IniKey& operator=(const IniKey&) = delete;

private:
    const char* section_;
    const char* key_;
};

// A folder tree in a hidden popup of its own, made g_mail's, with the root
// node of MAILROOT.FLD as the mailbox window makes it; null root on failure.
OLNODE* MakeFolderTree(HWND* parent, HWND* tree);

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

// Every file of the mail directory, to put back as it was.
std::map<std::string, std::string> Snapshot();
void Restore(const std::map<std::string, std::string>& files);

// The Maildir of a user of the mail_dovecot fixture: its messages replaced,
// and what it holds (in delivery order, line ends as the server sends them).
void Seed(const std::string& user, const std::vector<std::string>& messages);
void Deliver(const std::string& user, const std::string& text);  // one more message
std::vector<std::string> ServerMessages(const std::string& user);
// A message as SAVEMAIL stores it: LF line ends made CR LF.
std::string CrLf(const std::string& text);
// A plain message with a numbered subject, about `size` bytes, LF line ends.
std::string Plain(int i, size_t size = 600);
extern const char kDovecot[];  // the fixture's address
int LogOn(const std::string& user);  // the session into g_mail, or the code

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
