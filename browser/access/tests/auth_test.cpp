// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "auth.h"
#include "loadmgr.h"
#include "winmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_prompts;
std::vector<const char*> g_answers;  // null: Cancel
// Stands in for the prompt dialogs. It logs each question as "dialog message [default]" and hands
// out the next queued answer as a heap copy. An empty queue acts like Cancel, so a question that a
// test did not expect makes the request fail instead of blocking.
char* answerPrompt(int dialog, LPCSTR message, LPCSTR defaultText)
{
    g_prompts.push_back(std::to_string(dialog) + " " + message + " [" + (defaultText ? defaultText : "") + "]");
    if (g_answers.empty())
        return nullptr;
    const char* answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer ? Str_duplicate(answer) : nullptr;
}

TEST(AuthTemplates, Matching)
{
    const struct {
        const char* pathTemplate;
        const char* path;
        int matches;
    } cases[] = {
        {"/a/*", "/a/b.html", 1},        {"/a/*", "/a/", 1},
        {"/a/*", "/b/c", 0},             {"/a/b", "/a/b", 1},
        {"/a/b", "/a/bc", 0},            {"/a/*.gif", "/a/x/y.gif", 1},
        {"/a/*.gif", "/a/x/y.html", 0},  {"/a/*.gif", "/a/", 0},
        {"*", "/anything", 1},           {"/A/*", "/a/x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Auth_templateMatches(c.pathTemplate, c.path), c.matches) << c.pathTemplate << " " << c.path;
    // A template made from a path keeps everything up to the last slash; a path without one, or a
    // null path, gives "*", which covers the whole server.
    EXPECT_EQ(Auth_templateOfPath("/dir/sub/page.html"), "/dir/sub/*");
    EXPECT_EQ(Auth_templateOfPath("page"), "*");
    EXPECT_EQ(Auth_templateOfPath(nullptr), "*");
}

TEST(AuthChallenges, SchemeWordsAndParameters)
{
    EXPECT_EQ(Auth_schemeCode("basic"), AUTH_BASIC);
    EXPECT_EQ(Auth_schemeCode("KerberosV5"), AUTH_KERBEROS_V5);
    EXPECT_EQ(Auth_schemeCode("Digest"), AUTH_UNKNOWN);
    EXPECT_STREQ(Auth_schemeName(AUTH_BASIC), "Basic");
    EXPECT_STREQ(Auth_schemeName(9), "SCHEME-ERROR");

    // A comma inside quotes does not split a parameter, and blanks around names and values are
    // dropped while inner ones stay. A word without '=' is filed under its position, so "alone",
    // the third item, is found as "3".
    AssocList list = Auth_parseParameters("realm=\"a, b\", domain = plain , alone,\tq=x y ");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(AssocList_lookup(list, "realm"), "a, b");
    EXPECT_STREQ(AssocList_lookup(list, "domain"), "plain");
    EXPECT_STREQ(AssocList_lookup(list, "3"), "alone");
    EXPECT_STREQ(AssocList_lookup(list, "q"), "x y");
    AssocList_delete(list);
}

class Authorization : public testing::Test {
protected:
    // Only the prompt is replaced in the normal wiring. The two lists are globals and would
    // otherwise carry answers and questions over from the test before.
    void SetUp() override
    {
        // The prompt dialogs are the program's.
        EngineHooks hooks = Engine_wiring();
        hooks.access.PromptDlg_run = answerPrompt;
        Engine_install(hooks);
        g_prompts.clear();
        g_answers.clear();
    }
    // Realms and credentials are remembered across calls, so they are dropped here; a realm left
    // over would suppress the prompts the next test counts.
    void TearDown() override
    {
        Engine_unwire();
        Auth_freeAll();
    }
    // Records the fields of a refused reply for this address. With no template given, the
    // protected area comes from the address's own directory.
    static void Challenge(const char* address, std::vector<std::string> fields, const char* pathTemplate = nullptr)
    {
        Auth_recordChallenge(fields, pathTemplate, address);
    }
    // Returns the composed header and checks the result code on the way. A result of 1 with an
    // empty header means that nothing is known to be protected there, while 0 means that the
    // request must not go on.
    static std::string Header(const char* host, int port, const char* path, int expected = 1)
    {
        std::string header;
        EXPECT_EQ(Auth_composeHeader(host, port, path, header), expected);
        return header;
    }
};

TEST_F(Authorization, AsksOnceThenReusesTheRealm)
{
    // Before any challenge, the request goes out without credentials and without a question.
    EXPECT_EQ(Header("h", 80, "/private/a.html"), "");
    Challenge("http://h/private/a.html", {"basic realm=\"staff\""});
    g_answers = {"user", "pw"};
    // The encoded text is "user:pw": 7 bytes make two full groups and one byte over, hence the
    // "==" at the end.
    EXPECT_EQ(Header("h", 80, "/private/a.html"), "Authorization: Basic dXNlcjpwdw==");
    ASSERT_EQ(g_prompts.size(), 2u);
    EXPECT_EQ(g_prompts[0], "137 Document is protected.\nEnter username for realm \"staff\" at h:  []");
    EXPECT_EQ(g_prompts[1], "138 Enter password to authenticate yourself:  []");

    // Same template: no question. The port 0 is port 80.
    EXPECT_EQ(Header("h", 0, "/private/b.html"), "Authorization: Basic dXNlcjpwdw==");
    // Another server or a path outside the template: nothing.
    EXPECT_EQ(Header("h", 8080, "/private/b.html"), "");
    EXPECT_EQ(Header("h", 80, "/public/b.html"), "");
    // Same realm under another template: the realm is known, so no question.
    Challenge("http://h/other/c.html", {"Basic realm=\"staff\""});
    EXPECT_EQ(Header("h", 80, "/other/c.html"), "Authorization: Basic dXNlcjpwdw==");
    EXPECT_EQ(g_prompts.size(), 2u);
}

// A second challenge for a realm whose credentials were already sent means that they were refused.
// The user is asked for both again, with the old name offered as the default.
TEST_F(Authorization, RefusedCredentialsAskAgainWithTheOldName)
{
    Challenge("http://h:81/p/x", {"Basic realm=\"r\""});
    g_answers = {"user", "wrong"};
    Header("h", 81, "/p/x");
    Challenge("http://h:81/p/x", {"Basic realm=\"r\""});
    g_answers = {"user", "right"};
    EXPECT_EQ(Header("h", 81, "/p/x"), "Authorization: Basic dXNlcjpyaWdodA==");
    ASSERT_EQ(g_prompts.size(), 4u);
    EXPECT_EQ(g_prompts[2], "137 Enter username for realm \"r\" at h:  [user]");
}

// Cancel at either question refuses the request: a name without a password is not sent, and the
// header stays empty.
TEST_F(Authorization, CancelRefusesTheRequest)
{
    Challenge("http://h/p/x", {"Basic realm=\"r\""});
    g_answers = {"user", nullptr};
    EXPECT_EQ(Header("h", 80, "/p/x", 0), "");
    g_answers = {nullptr};
    EXPECT_EQ(Header("h", 80, "/p/x", 0), "");
}

TEST_F(Authorization, ChallengesThatGiveNoQuestion)
{
    // No realm: empty credentials, no prompt.
    Challenge("http://h/a/x", {"Basic foo=bar"});
    EXPECT_EQ(Header("h", 80, "/a/x"), "Authorization: Basic ");
    // A scheme word without a blank, or an unknown scheme, records nothing.
    Challenge("http://h/b/x", {"Basic", "Digest realm=\"r\""});
    EXPECT_EQ(Auth_findSetup("h", 80, "/b/x"), nullptr);
    // A scheme other than Basic cannot be answered.
    Challenge("http://h/c/x", {"KerberosV4 realm=\"r\""});
    EXPECT_EQ(Header("h", 80, "/c/x", 0), "");
    // No answers were queued, but the result codes alone would not reveal every question, so the
    // log is checked as well.
    EXPECT_TRUE(g_prompts.empty());
}

TEST_F(Authorization, ProtectionTemplateOfTheReplyIsUsed)
{
    Challenge("http://h/docs/a/x.html", {"Basic realm=\"r\""}, "/docs/*.html");
    ASSERT_NE(Auth_findSetup("h", 80, "/docs/b/y.html"), nullptr);
    EXPECT_EQ(Auth_findSetup("h", 80, "/docs/b/y.gif"), nullptr);
}

// Credentials of every length up to a few groups: the encoded form is whole.
TEST_F(Authorization, CredentialsOfAnyLengthEncodeWhole)
{
    // The joined texts are 1, 3, 7, 18 and 19 bytes long. Whole groups of three end without
    // padding, and one byte over ends in "==". An empty name and password still send the colon,
    // which encodes as "Og==".
    const struct {
        const char* user;
        const char* password;
        const char* encoded;
    } cases[] = {
        {"", "", "Og=="},
        {"u", "p", "dTpw"},
        {"user", "pw", "dXNlcjpwdw=="},
        {"reader", "open sesame", "cmVhZGVyOm9wZW4gc2VzYW1l"},
        {"Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new directory and realm for each case force a new pair of questions; a known realm
        // would send the credentials of the case before.
        std::string path = "/d" + std::to_string(++n) + "/x";
        std::string realm = "realm=\"" + std::to_string(n) + "\"";
        Challenge(("http://h" + path).c_str(), {"Basic " + realm});
        g_answers = {c.user, c.password};
        EXPECT_EQ(Header("h", 80, path.c_str()), std::string("Authorization: Basic ") + c.encoded);
    }
}

} // namespace
