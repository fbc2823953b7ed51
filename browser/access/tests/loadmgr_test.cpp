// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "loadmgr.h"
#include "format.h"
#include "loadstate.h"
#include "recording.h"
#include "services.h"
#include "url.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One call of a fake protocol.
struct Call {
    std::string protocol;
    std::string physical;
    // cancelRequested as it stood when the fake was entered. A cancel left over from an earlier
    // load must already be cleared by then, so a later load is expected to record 0 here.
    int16_t cancelAtStart;
};
// Calls in the order they reached the fakes. Tests that loop over cases clear it at the start of a
// case, so a size of 1 speaks for that case alone.
std::vector<Call> g_calls;
// What the fake protocols answer; `protocol` names the routine called.
std::function<int16_t(const std::string& protocol, const std::string& physical, ParentAnchor* anchor)> g_answer;
// Addresses taken out of the history, in order. A redirect or a retry is expected to add the
// address it leaves or repeats.
std::vector<std::string> g_dropped;
std::vector<std::string> g_viewLoads;
std::vector<std::string> g_status;

// The call is recorded before g_answer runs, so g_calls.size() inside a test's lambda already
// counts the current call. Without a g_answer the load simply succeeds.
int16_t answer(const char* protocol, LPCSTR physical, ParentAnchor* anchor)
{
    g_calls.push_back({protocol, physical, cancelRequested});
    return g_answer ? g_answer(protocol, physical, anchor) : (int16_t)ACCESS_DELIVERED;
}

// Defines one fake with the signature of the protocol slots and records it under its own name.
// Format, sink, forced flag and last string are dropped here; a test that must see them registers
// an AccessMethod of its own.
#define FAKE_PROTOCOL(name)                                                                                   \
    int16_t fake_##name(LPCSTR physical, ParentAnchor* anchor, FormatAtom*, Stream*, int16_t, LPCSTR)          \
    {                                                                                                          \
        return answer(#name, physical, anchor);                                                                \
    }
FAKE_PROTOCOL(FileAccess_load)
FAKE_PROTOCOL(News_load)
FAKE_PROTOCOL(Gopher_load)
FAKE_PROTOCOL(Http_load)
FAKE_PROTOCOL(Telnet_load)
FAKE_PROTOCOL(Mailto_load)
FAKE_PROTOCOL(News_loadPost)

char* fakeProxy(LPCSTR access, LPCSTR)
{
    // A case-sensitive comparison: the proxy is found for "ftp" and not for "Ftp", so the load
    // manager has to ask with the name in lower case. Other names get null, which means a direct
    // load.
    return std::strcmp(access, "ftp") == 0 ? Str_duplicate("http://proxy:8080/") : nullptr;
}
int historyRecording() { return 1; }
void dropHistory(LPCSTR address) { g_dropped.push_back(address); }
int activeView() { return 1; }
int toDiskMode() { return 0; }
// Reports success without loading anything, so a search test can check the finished address while
// no protocol is called.
int viewLoad(LPCSTR address, int) { g_viewLoads.push_back(address); return 1; }
std::vector<std::string> g_prompts;
char* promptDialog(int dialog, LPCSTR message, LPCSTR defaultText)
{
    // Joins the three arguments into one string, such as "137 User name: [guest]". defaultText is
    // appended to a std::string and must not be null; a prompt without a default has to pass an
    // empty string, which gives "[]".
    g_prompts.push_back(std::to_string(dialog) + " " + message + " [" + defaultText + "]");
    // A new heap copy on each call, because the asker frees the answer with winmem_free; a literal
    // returned here would break that.
    return Str_duplicate("answer");
}

// The load manager's own tests: the protocols answer what each case needs
// (redirects, retries, cancels), the proxy is fixed, and the frame, the view
// and the prompt dialog are the program's.
const AccessHooks kHooks = {fake_FileAccess_load, fake_News_load, fake_Gopher_load, fake_Http_load,
                            fake_Telnet_load,     fake_Mailto_load, fake_News_loadPost, fakeProxy,
                            historyRecording,     dropHistory,      activeView,        toDiskMode,
                            viewLoad,             promptDialog};

HWND fakeMainWindow() { return GetDesktopWindow(); }
void fakeStatus(LPCSTR text) { g_status.push_back(text); }

// Stands in for a protocol that has read a Location header: it leaves the target in the global
// redirectAddress. The protocol must still return ACCESS_REDIRECT for the target to be followed.
// The copy outlives the load, and TearDown frees it.
void setRedirect(LPCSTR address)
{
    Str_assignCopy(&redirectAddress, address);
}

// Fixture for the load manager tests. The recordings and the engine's load state are globals that
// survive from one test to the next, so SetUp clears them before a test and TearDown leaves
// nothing behind that points into a finished test.
class Loads : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_dropped.clear();
        g_viewLoads.clear();
        g_status.clear();
        g_prompts.clear();
        g_answer = nullptr;
        // Starts from the engine's own wiring and then replaces two groups, so slots outside
        // access and shellFrame keep their normal functions. The order matters: assigning the
        // wiring later would overwrite the fakes.
        hooks = Engine_wiring();
        hooks.access = kHooks;
        hooks.shellFrame = {fakeMainWindow, fakeStatus};
        Engine_install(hooks);
        cancelRequested = 0;
        // A load still marked active would make the next one count as nested, and it would be
        // refused with -14 before its protocol is called.
        loadActive = 0;
        contentLength = 0;
        transferState = TransferState{};
    }
    void TearDown() override
    {
        Engine_unwire();
        // The pointer is a global that outlives the test, so it is set to null right after the
        // free; otherwise the next setRedirect would start from freed memory.
        winmem_free(redirectAddress);
        redirectAddress = nullptr;
        cancelRequested = 0;
        loadActive = 0;
        // Many tests store lambdas that capture their locals by reference. Dropping the function
        // here keeps a later load from calling into a stack frame that is gone.
        g_answer = nullptr;
    }

    // The physical addresses of the recorded calls in order, which shows the path of a load
    // through its redirects and retries in one comparison.
    std::vector<std::string> physicals() const
    {
        std::vector<std::string> list;
        for (const Call& call : g_calls)
            list.push_back(call.physical);
        return list;
    }

    // Records message boxes instead of showing them, so a test can check captions and texts and
    // does not wait for a user.
    qortest::FunnelRecorder boxes_;
    // Kept as a member so that a test can change one slot and call Engine_install again, as the
    // search test does with hasActiveView.
    EngineHooks hooks{};
};

TEST_F(Loads, ProtocolsAreChosenByTheirAccessNameInEitherCase)
{
    const struct {
        const char* address;
        const char* routine;  // null: no protocol
    } cases[] = {
        {"http://h/a", "Http_load"},         {"ftp://h/a", "Http_load"},  // through the proxy
        {"file:/c/a", "FileAccess_load"},
        {"noaccess.htm", "FileAccess_load"}, {"news:comp.x", "News_load"},
        {"gopher://h/", "Gopher_load"},      {"telnet://h", "Telnet_load"},
        {"tn3270://h", "Telnet_load"},       {"rlogin://h", "Telnet_load"},
        {"mailto:a@b", "Mailto_load"},       {"newspost:comp.x", "News_loadPost"},
        {"HTTP://h/a", "Http_load"},         {"Ftp://h/a", "Http_load"},  // the proxy of ftp too
        {"wais://h/a", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        g_calls.clear();
        ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate(c.address));
        ASSERT_NE(anchor, nullptr);
        // Access_load is called directly because it hands back the status itself.
        // Access_loadAddress would reduce it to 1 or 0, and ACCESS_NOT_AVAILABLE could not be told
        // from other failures.
        int16_t result = Access_load(c.address, anchor, Atom_for("www/present"), nullptr, 0, nullptr);
        // An access name without a protocol, here wais, must end before any fake is reached.
        if (!c.routine) {
            EXPECT_EQ(result, ACCESS_NOT_AVAILABLE);
            EXPECT_TRUE(g_calls.empty());
            continue;
        }
        EXPECT_EQ(result, ACCESS_DELIVERED);
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].protocol, c.routine);
    }
}

TEST_F(Loads, AProxyGoesInFrontOfTheWholeAddress)
{
    // One anchor is resolved twice on purpose. The ftp address sets usingProxy to 1 and puts the
    // proxy in front; the http address then has to set usingProxy back to 0 and replace the stored
    // physical address, so nothing of the first result leaks into the second.
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate("ftp://files.example/pub/a.txt"));
    EXPECT_EQ(Access_resolvePhysical("ftp://files.example/pub/a.txt", anchor), 0);
    EXPECT_EQ(usingProxy, 1);
    EXPECT_STREQ(Anchor_physical(anchor), "http://proxy:8080/ftp://files.example/pub/a.txt");
    EXPECT_EQ(Access_resolvePhysical("http://h/a", anchor), 0);
    EXPECT_EQ(usingProxy, 0);
    EXPECT_STREQ(Anchor_physical(anchor), "http://h/a");
}

TEST_F(Loads, AnAccessNameInCapitalsIsTheSameName)
{
    Access_loadAddress("HTTP://www.example/", 0, nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].protocol, "Http_load");
    // The result of the load is not enough here: an access name that was not recognised would show
    // itself by this caption, so the boxes are searched for it.
    for (const auto& box : boxes_.boxes)
        EXPECT_NE(box.caption, "Access Not Available");
}

TEST_F(Loads, TestsRegisterTheirOwnProtocols)
{
    // Pairs "http" with the Gopher fake, which the normal table does not do, so the recorded name
    // tells which table was used. The entry is static because its address is handed to
    // Access_addProtocol and must stay valid after the call.
    static AccessMethod only = {"http", fake_Gopher_load};
    Access_addProtocol(&only);
    EXPECT_EQ(Access_loadAddress("http://h/own", 0, nullptr), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].protocol, "Gopher_load");
    // The table exists, so nothing else is registered.
    EXPECT_EQ(Access_loadAddress("gopher://h/own", 0, nullptr), 0);
    // Still the one call from before: the gopher load failed without reaching a fake, although the
    // routine itself is wired.
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Loads, RedirectIsFollowedAndTheAnchorRenamed)
{
    g_answer = [](const std::string&, const std::string& physical, ParentAnchor*) -> int16_t {
        if (physical == "http://h/dir/old.html") {
            setRedirect(" new.html ");  // relative, as servers send it
            return ACCESS_REDIRECT;
        }
        if (physical == "http://h/dir/new.html") {
            setRedirect("http://other.example/final");
            return ACCESS_REDIRECT;
        }
        return ACCESS_DELIVERED;
    };
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate("http://h/dir/old.html"));
    EXPECT_EQ(Access_loadAddress("http://h/dir/old.html", 0, nullptr), 1);
    EXPECT_EQ(physicals(), (std::vector<std::string>{"http://h/dir/old.html", "http://h/dir/new.html",
                                                     "http://other.example/final"}));
    EXPECT_STREQ(anchor->address, "http://other.example/final");
    // The renamed anchor is found under its new address, not under the old one.
    EXPECT_EQ(Anchor_parentOf(Anchor_findOrCreate("http://other.example/final")), anchor);
    // The lookup of the old address makes a new anchor, since the original now goes by its final
    // address. If both gave the same anchor, the old name would still be tied to the moved
    // document.
    EXPECT_NE(Anchor_parentOf(Anchor_findOrCreate("http://h/dir/old.html")), anchor);
    // Both addresses that were left are dropped from the history, in the order they were left. The
    // final address is not among them.
    EXPECT_EQ(g_dropped, (std::vector<std::string>{"http://h/dir/old.html", "http://h/dir/new.html"}));
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(Loads, RedirectOfAnotherAddressKeepsTheAnchorName)
{
    g_answer = [](const std::string&, const std::string& physical, ParentAnchor*) -> int16_t {
        if (physical == "http://h/page#part") {
            setRedirect("http://h/moved");
            return ACCESS_REDIRECT;
        }
        return ACCESS_DELIVERED;
    };
    ParentAnchor* anchor = Anchor_parentOf(Anchor_findOrCreate("http://h/page#part"));
    EXPECT_EQ(Access_loadAddress("http://h/page#part", 0, nullptr), 1);
    EXPECT_EQ(physicals(), (std::vector<std::string>{"http://h/page#part", "http://h/moved"}));
    EXPECT_STREQ(anchor->address, "http://h/page");
}

TEST_F(Loads, RedirectWithoutLocationDoesNotReloadAnOldTarget)
{
    g_answer = [](const std::string&, const std::string& physical, ParentAnchor*) -> int16_t {
        if (physical == "http://h/first") {
            setRedirect("http://h/stale");
            return ACCESS_REDIRECT;
        }
        if (physical == "http://h/second")
            return ACCESS_REDIRECT;  // a 3xx reply without Location
        return ACCESS_DELIVERED;
    };
    EXPECT_EQ(Access_loadAddress("http://h/first", 0, nullptr), 1);
    // Forgets the two passes of the first load, so the comparison below covers the second load
    // alone.
    g_calls.clear();
    EXPECT_EQ(Access_loadAddress("http://h/second", 0, nullptr), 0);
    EXPECT_EQ(physicals(), std::vector<std::string>{"http://h/second"});
    // A redirect with no target ends as a failure the user is told about, and after a single pass:
    // exactly one box, with the server error caption.
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Error from Server");
}

TEST_F(Loads, RetriesAreBounded)
{
    // The limits count repeats, so the passes are the first call plus the limit. With a limit of
    // 3, for example, the fake would be called 4 times and the load would then fail.
    const struct {
        int16_t result;
        size_t passes;
    } cases[] = {
        {ACCESS_REDIRECT, 1 + ACCESS_MAX_REDIRECTS},
        {ACCESS_AUTHORIZE, 1 + ACCESS_MAX_AUTHORIZATIONS},
        {ACCESS_PAYMENT, 1 + ACCESS_MAX_PAYMENTS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        g_calls.clear();
        boxes_.boxes.clear();
        int16_t result = c.result;
        g_answer = [result](const std::string&, const std::string&, ParentAnchor*) -> int16_t {
            // Set for the authorization and payment rounds as well, so the same lambda serves the
            // three cases and the address stays the same in each pass.
            setRedirect("http://h/loop");  // the same address again and again
            return result;
        };
        EXPECT_EQ(Access_loadAddress("http://h/loop", 0, nullptr), 0);
        EXPECT_EQ(g_calls.size(), c.passes);
        for (const std::string& physical : physicals())
            EXPECT_EQ(physical, "http://h/loop");
        // The repeats themselves are silent; one box appears when the limit is reached, not one
        // for each pass.
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].caption, "Error from Server");
    }
}

TEST_F(Loads, AuthorizationAndPaymentLoadTheSameAddressAgain)
{
    // Counts the passes across the calls of the lambda, which is why it is captured by reference:
    // pass 0 asks for authorization, pass 1 for payment, and pass 2 delivers.
    int passes = 0;
    g_answer = [&passes](const std::string&, const std::string&, ParentAnchor*) -> int16_t {
        switch (passes++) {
        case 0: return ACCESS_AUTHORIZE;
        case 1: return ACCESS_PAYMENT;
        default: return ACCESS_DELIVERED;
        }
    };
    EXPECT_EQ(Access_loadAddress("http://h/paid", 0, nullptr), 1);
    EXPECT_EQ(physicals(), (std::vector<std::string>{"http://h/paid", "http://h/paid", "http://h/paid"}));
    // One history entry is dropped before each repeat: three passes contain two repeats, hence 2.
    EXPECT_EQ(g_dropped.size(), 2u);
}

TEST_F(Loads, OtherResultsFailWithoutAMessage)
{
    // None of these five values is ACCESS_DELIVERED, so the load counts as failed and gives 0.
    // Being 1 or 200 does not make a result a success, and no message box may follow.
    for (int16_t result : {(int16_t)ACCESS_HANDLED, (int16_t)0, (int16_t)1, (int16_t)200, (int16_t)30000}) {
        SCOPED_TRACE(result);
        g_answer = [result](const std::string&, const std::string&, ParentAnchor*) { return result; };
        EXPECT_EQ(Access_loadAddress("mailto:someone@example", 0, nullptr), 0);
    }
    EXPECT_TRUE(boxes_.boxes.empty());
}

// One status a protocol can return, with the string id it maps to and the message box expected for
// it.
struct ErrorCase {
    int status;
    UINT id;
    const char* caption;  // null: the text has none
    const char* text;
};

// The expected texts are compared letter for letter with what the box shows, so a changed string
// in the program needs the same change here. The negative numbers all fit the int16_t that
// protocols return. Numbers left out between the entries, such as -29 and -10059, are checked by
// StatusesWithoutTextShowNothing.
const ErrorCase kErrors[] = {
    {-10, 61204, "Access Not Available", "QorVindel is not able to access the document or file you requested."},
    {-11, 61205, "Access Forbidden", "This computer is not allowed to access the file or document you selected."},
    {-12, 61206, "Internal Error", "QorVindel has experienced an internal error.  If this problem persists, please contact Varo Technical Support."},
    {-13, 61207, "End Of File Encountered", "Qor Vindel has encountered a premature End of File."},
    {-14, 61208, "Transfer Cancelled", "Your transfer has been cancelled."},
    {-15, 61209, "No Link Name Specified", "A hyperlink name was not specified."},
    {-16, 61210, "Cannot Find Host Address", "QorVindel was unable to lookup the server specified.  If this problem persists, please check your network software configuration."},
    {-17, 61211, "Unable To Convert Document", "QorVindel is not able to convert between the document type specified and a document type which may be displayed."},
    {-18, 61212, "FTP Login Failed", "QorVindel is not able to log in to this FTP server.  Do you need a username?"},
    {-19, 61213, "FTP Control Connection Problem", "QorVindel has lost the FTP control connection."},
    {-20, 61214, nullptr, "Lost FTP connection."},
    {-21, 61215, nullptr, "This server does not support PASV mode."},
    {-22, 61228, "Error Reading FTP Directory", "QorVindel is not able to read the FTP server's directory."},
    {-23, 61229, "File or Directory Does Not Exist", "The server reports that the file you selected does not exist."},
    {-24, 61230, "Error from Server", "The server appears unable to process your request."},
    {-25, 61237, "Cannot Access Local File", "QorVindel cannot access the local file you requested."},
    {-26, 61260, "Bad Email Address", "QorVindel does not understand this Mailto URL.  Please check the destination email address in the URL."},
    {-27, 61258, "Cannot Connect to News Host", "QorVindel is not able to connect to your news host at this time.  If this problem persists, please check your configuration."},
    {-28, 61259, "No News Article or Newsgroup Specified", "You must specify a news group or article for QorVindel to retrieve."},
    {-30, 61263, "File Not Found or Access Denied", "The FTP server was not able to find the file you requested, or has denied this computer access."},
    {-31, 61264, "Unable to Get Header Information", "QorVindel is not able to retreive the HTTP 1.0 header information necessary to process your request."},
    {-32, 19, "Memory Error", "QorVindel has experienced an error while attempting to allocate or lock the memory necessary to process your request.  If this problem persists, please check your configuration."},
    {-33, 61281, "Unable to Write File", "QorVindel could not write the whole file.  The disk may be full or write-protected."},
    {-10000, 61262, "Network Operation Cancelled", "The network operation you requested has been cancelled."},
    {-10035, 61216, "Requested Operation Would Block", "Your request would block the Windows sockets DLL."},
    {-10036, 61217, "Network call already in progress", "There is a network operation already in progress, which is interfering with this operation."},
    {-10037, 61254, "Communication Socket Already in Use", "Another program appers to be using the communications socket QorVindel needs to complete your request."},
    {-10038, 61261, "Not a Valid Socket ID", "QorVindel can not use the socket ID specified."},
    {-10050, 61218, "Network Is Down", "It appears that your network is not operating properly.  Please check your network and networking software for proper operation."},
    {-10051, 61219, "Network Is Unreachable", "It appears that your network cannot reach the remote network you selected.  If the problem persists, please check your network and networking software."},
    {-10052, 61220, "Network Has Been Reset", "Your network or network software has been reset."},
    {-10053, 61221, "Connection Aborted", "Your server connection has been aborted."},
    {-10054, 61222, "Connection Reset", "Your network connection has been reset."},
    {-10055, 61279, nullptr, "Your network library (WINSOCK.DLL) has run out of available buffers.  This will make most networking applications unusable.  Please exit windows and restart."},
    {-10057, 61280, nullptr, "SOCKET: Not Connected.  This is a WinSock error indicating a problem with your socket library."},
    {-10058, 61255, "Network Shutting Down", "QorVindel has been informed that your network or network software is shutting down."},
    {-10060, 61223, "Connection Timed Out", "The connection to this server has timed out."},
    {-10061, 61224, "Connection Refused", "The server has refused your request to connect."},
    {-10063, 61225, "Host Name Too Long", "The host name you have selected is too long for your network software."},
    {-10064, 61226, "Server Is Down", "The server you have requested appears to be down.  If this problem persists, check your network and network software configuration."},
    {-10065, 61227, "Server Is Unreachable", "QorVindel cannot reach the server at this time.  If the problem persists, please check your network and network software configuration."},
};

TEST_F(Loads, EachNegativeStatusShowsItsText)
{
    std::string title;  // the caption of texts without one
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(c.status);
        // Starts at 0, which is no id in the table, so a lookup that reports success without
        // writing the id is caught by the comparison below.
        UINT id = 0;
        EXPECT_EQ(Access_errorTextId(c.status, &id), 1);
        EXPECT_EQ(id, c.id);
        // Also drops the box of the previous status; the exact count of 1 below depends on it.
        boxes_.boxes.clear();
        int status = c.status;
        // The status is captured by value and narrowed to the protocol's return type. For -10065
        // this changes nothing, as int16_t reaches down to -32768.
        g_answer = [status](const std::string&, const std::string&, ParentAnchor*) { return (int16_t)status; };
        EXPECT_EQ(Access_loadAddress("http://h/failing", 0, nullptr), 0);
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, c.text);
        if (c.caption)
            EXPECT_EQ(boxes_.boxes[0].caption, c.caption);
        else
            EXPECT_EQ(boxes_.boxes[0].text.find('|'), std::string::npos);
        // Failing with a status does not count as the user's Cancel. This holds even for -14 and
        // -10000, whose texts speak of a cancelled operation.
        EXPECT_EQ(cancelRequested, 0);
    }
}

TEST_F(Loads, StatusesWithoutTextShowNothing)
{
    // -1, -9, -29 and -34 lie beside or between statuses that have a text, and -32768 is the
    // lowest value int16_t can hold. -10004 has to stay last: it sets cancelRequested, and a
    // further load would clear the flag before the check after the loop.
    for (int status : {-1, -9, -29, -34, -501, -10059, -32768, -10004}) {
        SCOPED_TRACE(status);
        // Passing null for the id is fine for these statuses, since there is no id to write.
        EXPECT_EQ(Access_errorTextId(status, nullptr), 0);
        g_answer = [status](const std::string&, const std::string&, ParentAnchor*) { return (int16_t)status; };
        EXPECT_EQ(Access_loadAddress("http://h/failing", 0, nullptr), 0);
    }
    EXPECT_TRUE(boxes_.boxes.empty());
    // A cancelled blocking call leaves the Cancel set.
    EXPECT_EQ(cancelRequested, 1);
}

LRESULT CALLBACK cancelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Plays the Cancel command: the flag is set when the message is dispatched, not when it is
    // posted, so the cancel takes effect only once some code runs a message loop.
    if (message == WM_USER + 1)
        cancelRequested = 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(Loads, CancelFromADispatchedMessageEndsTheLoadQuietly)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = cancelProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "access_load_cancel";
    RegisterClassA(&windowClass);
    // A message-only window: it is never shown, but messages posted to it land in this thread's
    // queue, where the copy loop can find them.
    HWND window = CreateWindowA("access_load_cancel", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                                nullptr);
    ASSERT_NE(window, nullptr);

    std::string path = qortest::FreshDir("LoadCancel") + "big.bin";
    // Large enough that the copy needs more than one block. A file that fitted into one block
    // would be finished before the cancel could be noticed, and the test would prove nothing.
    qortest::WriteFile(path, std::string(100000, 'b'));
    Recording recording;
    g_answer = [&](const std::string&, const std::string&, ParentAnchor* anchor) -> int16_t {
        OFSTRUCT unused;
        HFILE file = OpenFile(path.c_str(), &unused, OF_READ);
        // Posted before the copy starts and left in the queue. Nothing in the test dispatches it,
        // so cancelRequested can be set only if Net_copyToStream handles messages while it copies.
        PostMessageA(window, WM_USER + 1, 0, 0);  // the user's Cancel, met by the copy loop
        int result = Net_copyToStream(Atom_for("text/plain"), Atom_for("text/plain"), anchor, file,
                                      RecordingStream_new(&recording), 1);
        // The handle is opened and closed by the lambda. It has to be closed after the copy and
        // before the load returns, whatever the result was.
        _lclose(file);
        return (int16_t)result;
    };
    EXPECT_EQ(Access_loadAddress("http://h/big.bin", 0, nullptr), 0);
    // The first block was written, the message was then dispatched, and the copy stopped before a
    // second block. No box may appear, as the user knows about a cancel of their own.
    EXPECT_EQ(recording.blocks, 1);
    EXPECT_EQ(recording.frees, 1);  // the failed chain is freed
    EXPECT_TRUE(boxes_.boxes.empty());
    EXPECT_EQ(cancelRequested, 1);

    // The next load clears it when its protocol call starts.
    g_calls.clear();
    // The old lambda would post another cancel. With none set, the fake delivers at once and
    // records the flag it found on entry, which must be 0 although the last load left it at 1.
    g_answer = nullptr;
    EXPECT_EQ(Access_loadAddress("http://h/next", 0, nullptr), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].cancelAtStart, 0);
    DestroyWindow(window);
    // Releases the conversions after the test has run Net_copyToStream, so that they do not carry
    // over into another test; AFailedCopyFailsTheLoad ends in the same way.
    Format_freeConversions(1);
}

TEST_F(Loads, AFailedCopyFailsTheLoad)
{
    g_answer = [](const std::string&, const std::string&, ParentAnchor* anchor) -> int16_t {
        // HFILE_ERROR takes the place of an open file, so the copy fails on its input. The test
        // checks that this result, passed on by the protocol, makes the load give 0.
        Recording recording;
        return (int16_t)Net_copyToStream(Atom_for("text/plain"), Atom_for("text/plain"), anchor, HFILE_ERROR,
                                         RecordingStream_new(&recording), 1);
    };
    EXPECT_EQ(Access_loadAddress("http://h/unreadable", 0, nullptr), 0);
    Format_freeConversions(1);
}

TEST_F(Loads, ANestedLoadIsRefusedAndLeavesTheRunningOneAlone)
{
    // Runs once without and once with a cancel already pending, because a refused nested load must
    // neither set nor clear the flag of the running one.
    for (int16_t cancelled : {0, 1}) {
        SCOPED_TRACE(cancelled);
        g_calls.clear();
        boxes_.boxes.clear();
        // The values start at -1, which none of the checks below accepts, so a lambda that never
        // ran cannot pass unnoticed.
        int nested = -1;
        int16_t nestedLoad = -1;
        std::string nameDuring;
        int16_t cancelAfter = -1;
        int32_t lengthAfter = -1;
        g_answer = [&](const std::string& protocol, const std::string&, ParentAnchor* anchor) -> int16_t {
            // Reached only if a nested load was wrongly let through. Returning here stops the
            // lambda from nesting again without end, and the call count below then reports the
            // mistake.
            if (g_calls.size() > 1)
                return ACCESS_DELIVERED;
            // A recognisable length for the running load. A new load sets contentLength to 0 when
            // it starts, so 5000 afterwards shows that the nested attempts were turned away before
            // that step.
            contentLength = 5000;
            cancelRequested = cancelled;
            // As a command dispatched by the blocking call would.
            nestedLoad = Access_load("http://h/nested", anchor, nullptr, nullptr, 0, nullptr);
            // The same attempt by both entry points: Access_load gives the status -14, while
            // Access_loadAddress turns it into 0 and is the one that may show a box.
            nested = Access_loadAddress("http://h/nested", 0, nullptr);
            nameDuring = transferState.name;
            cancelAfter = cancelRequested;
            lengthAfter = contentLength;
            return cancelled ? (int16_t)-14 : (int16_t)ACCESS_DELIVERED;
        };
        int outer = Access_loadAddress("http://h/dir/running.html", 0, nullptr);
        EXPECT_EQ(nestedLoad, -14);
        EXPECT_EQ(nested, 0);
        EXPECT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(nameDuring, "running.html");
        EXPECT_EQ(cancelAfter, cancelled);
        EXPECT_EQ(lengthAfter, 5000);
        // The outer load has to clear the mark itself when it ends, whether it succeeded or
        // failed; otherwise every later load would be refused as nested.
        EXPECT_EQ(loadActive, 0);
        // With the cancel pending, -14 stays silent both for the nested load and for the outer
        // one. Without it the same status shows "Transfer Cancelled", so the flag decides whether
        // the user still needs to be told.
        if (cancelled) {
            EXPECT_EQ(outer, 0);
            EXPECT_TRUE(boxes_.boxes.empty());
        } else {
            EXPECT_EQ(outer, 1);
            ASSERT_EQ(boxes_.boxes.size(), 1u);
            EXPECT_EQ(boxes_.boxes[0].caption, "Transfer Cancelled");
        }
    }
}

TEST_F(Loads, TransferStateIsNamedForTheLoadAndResetAfterIt)
{
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://h/dir/file.txt", "file.txt"},
        {"http://h/dir/", "/dir/"},
        {"http://h/", "/"},
        {"http://h/a/b?q=1", "b?q=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        std::string during;
        int32_t lengthAtStart = -1;
        // A leftover length from an earlier transfer. The protocol must find 0 instead, or
        // progress would be measured against the wrong size.
        contentLength = 777;
        g_answer = [&](const std::string&, const std::string&, ParentAnchor*) -> int16_t {
            during = transferState.name;
            lengthAtStart = contentLength;
            // Fills the state as a real transfer would. Without these values the zeros and empty
            // strings checked after the load would prove nothing about a reset.
            transferState.byteCount = 123;
            transferState.imageTransfer = 1;
            std::strcpy(transferState.statusText, "Transferred");
            return ACCESS_DELIVERED;
        };
        EXPECT_EQ(Access_loadAddress(c.address, 0, nullptr), 1);
        EXPECT_EQ(during, c.name);
        EXPECT_EQ(lengthAtStart, 0);
        EXPECT_EQ(transferState.byteCount, 0);
        EXPECT_EQ(transferState.imageTransfer, 0);
        EXPECT_STREQ(transferState.name, "");
        EXPECT_STREQ(transferState.statusText, "");
    }
}

TEST_F(Loads, LoadWithoutAnAnchorFails)
{
    // No anchor can be made from a null address, so both entry points give 0 before choosing a
    // protocol.
    EXPECT_EQ(Access_loadAddress(nullptr, 0, nullptr), 0);
    EXPECT_EQ(Access_loadToStream(nullptr, 0, nullptr), 0);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Loads, LoadToStreamHandsTheSinkToTheProtocol)
{
    // Static because the lambda below is stored as a plain function pointer and so cannot capture
    // locals; a static variable can be used without a capture.
    static Stream* seen;
    static AccessMethod sinkProtocol = {
        "http", [](LPCSTR, ParentAnchor*, FormatAtom* format, Stream* sink, int16_t forced, LPCSTR) -> int16_t {
            seen = sink;
            // Answers 0, and so fails the load, unless the format is www/present and the load is
            // not forced. The expected 1 below therefore checks these two arguments as well.
            return format == Atom_for("www/present") && !forced ? (int16_t)ACCESS_DELIVERED : (int16_t)0;
        }};
    Access_addProtocol(&sinkProtocol);
    Recording recording;
    Stream* sink = RecordingStream_new(&recording);
    EXPECT_EQ(Access_loadToStream("http://h/save.zip", 7, sink), 1);
    EXPECT_EQ(seen, sink);
    // Neither the fake nor the load frees the sink when the load succeeds without using it, so the
    // test that made it does.
    sink->isa->free(sink);
}

TEST_F(Loads, SearchWordsAreEscaped)
{
    // Blanks and control characters at both ends are dropped, while a space inside becomes %20.
    // Letters, digits and *-.@_ stay as they are, and other characters turn into two capital hex
    // digits. "\xE9" has to give %E9, so the byte must be treated as unsigned. Empty input stays
    // empty.
    const struct {
        const char* words;
        const char* escaped;
    } cases[] = {
        {"  plain  ", "plain"},
        {"a b", "a%20b"},
        {"caf\xE9", "caf%E9"},
        {"*-.@_09AZaz", "*-.@_09AZaz"},
        {"a+b&c=d/e", "a%2Bb%26c%3Dd%2Fe"},
        {"\x7F~", "%7F%7E"},
        {"\t\x01x\x1F", "x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Access_escapeSearchWords(c.words), c.escaped) << c.words;
}

TEST_F(Loads, SearchReplacesTheQueryAndLoadsInTheView)
{
    // The old query is cut off at the question mark and the new words take its place. Here an
    // inner space becomes a plus sign, one for each space, so "two   words" gives two+++words,
    // unlike the %20 of Access_escapeSearchWords.
    const struct {
        const char* document;
        const char* words;
        const char* address;
    } cases[] = {
        {"http://h/index?old+query", "  two   words ", "http://h/index?two+++words"},
        {"http://h/index", "caf\xE9", "http://h/index?caf%E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        g_viewLoads.clear();
        EXPECT_EQ(Access_searchIndex(Anchor_findOrCreate(c.document), c.words), 1);
        EXPECT_EQ(g_viewLoads, std::vector<std::string>{c.address});
    }
    // With the slot empty there is no view to load into, so the search must give 0 and not reach
    // viewLoad. The changed hooks take effect only after Engine_install.
    hooks.access.hasActiveView = nullptr;
    Engine_install(hooks);
    g_viewLoads.clear();
    EXPECT_EQ(Access_searchIndex(Anchor_findOrCreate("http://h/index"), "x"), 0);
    EXPECT_TRUE(g_viewLoads.empty());
}

TEST_F(Loads, PromptsGoToTheirDialogs)
{
    char* name = Prompt_ask("User name:", "guest");
    char* password = Prompt_password("Password:");
    EXPECT_STREQ(name, "answer");
    // The two prompts differ in the dialog number they pass, 137 for the open one and 138 for the
    // password, which also gets an empty default text.
    EXPECT_EQ(g_prompts, (std::vector<std::string>{"137 User name: [guest]", "138 Password: []"}));
    winmem_free(name);
    winmem_free(password);
    // Before the program fills the slot there is no dialog: nothing is asked.
    Engine_wire();
    EXPECT_EQ(Prompt_ask("User name:", "guest"), nullptr);
}

} // namespace
