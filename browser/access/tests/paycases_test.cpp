// The payment exchange over the wire: paycases.py asks with 402 and checks
// the retry's headers with its own unscrambler.
#include "httpstack.h"
#include "http.h"
#include "format.h"
#include "loadstate.h"
#include "mime.h"
#include "payment.h"
#include "proxy.h"
#include "recording.h"
#include "services.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

HWND desktop() { return GetDesktopWindow(); }
void ignoreStatus(LPCSTR) {}
char* noAnswer(int, LPCSTR, LPCSTR) { return nullptr; }

std::vector<std::string> g_dialogs;  // "cost|host"
// fakeDialog returns this value, and fills in the fields just for 1. SetUp puts it back to 1, so a
// test that cancels with 0 leaves nothing behind for the next one.
int g_answer = 1;
std::string g_settings;

PaymentFields typedFields()
{
    PaymentFields f;
    f.nameOnCard = "John Q Doe";
    f.address = "1 Main St";
    f.city = "Springfield";
    f.state = "IL";
    f.countryCode = "US";
    f.postalCode = "62701";
    f.phone = "555-0100";
    f.cardType = "VISA";
    f.accountNumber = "4111 1111 1111 1111";
    f.month = "07";
    f.year = "27";
    f.firstName = "John";
    f.lastName = "Doe";
    return f;
}

int fakeDialog(LPCSTR cost, LPCSTR host, PaymentFields* fields)
{
    g_dialogs.push_back(std::string(cost) + "|" + host);
    if (g_answer == 1)
        *fields = typedFields();
    return g_answer;
}
// The keys paycases.py unscrambles with by default.
LPCSTR email() { return "buyer@example.org"; }
int hostName(char* name, int size)
{
    lstrcpynA(name, "127.0.0.1", size);
    return 0;
}
unsigned counter()
{
    // The count runs on through the tests, as SetUp does not reset it. Multiplication binds
    // tighter than the shift, so the first call gives 0 and later ones the wrapped 32-bit product
    // moved right by 7.
    static unsigned n;
    return n++ * 2654435761u >> 7;
}

class PaidLoads : public testing::Test {
protected:
    void SetUp() override
    {
        g_settings = qortest::FreshDir("paidloads") + "qorvdl.ini";
        qortest::WriteFile(g_settings, "");
        Shell_setSettingsFile(g_settings.c_str());
        // The Payment Required dialog and the e-mail option are the
        // program's; the host name and the generator are fixed so the
        // charging server can check what it gets.
        EngineHooks hooks = HttpStack_wiring(noAnswer);
        hooks.shellFrame = {desktop, ignoreStatus};
        hooks.payment = {fakeDialog, email, hostName, counter};
        // A failure here skips the test body, but TearDown still runs. The hooks have to be
        // complete by this call, because it is what hands them over.
        ASSERT_TRUE(HttpStack_setUp(hooks));
        Payment_releasePending();
        g_dialogs.clear();
        g_answer = 1;
    }
    void TearDown() override
    {
        HttpStack_tearDown();
        Shell_setSettingsFile(nullptr);
        Payment_releasePending();
    }
    static std::string Base()
    {
        qortest::Server server = qortest::ServerAddress("http_pay");
        // EXPECT and not ASSERT, since a fatal assertion cannot stand in a function that returns a
        // value. With no server the load goes on and fails by itself.
        EXPECT_NE(server.port, 0) << "http_pay is not running";
        return "http://" + server.host + ":" + std::to_string(server.port);
    }
    static int Load(const std::string& address, Recording& sink)
    {
        return Access_loadToStream(address.c_str(), 0, RecordingStream_new(&sink));
    }
};

TEST_F(PaidLoads, RetryCarriesTheChargeTheServerAccepts)
{
    // The server answers with the charge it unscrambled, so composing the same fields here gives
    // the whole expected body. Any field lost or changed on the way shows up as a difference.
    const std::string paid = "paid " + Payment_composeCharge(typedFields());
    for (const char* path : {"/pay2/item", "/pay1/item"}) {
        SCOPED_TRACE(path);
        qortest::FunnelRecorder funnel(IDOK);
        g_dialogs.clear();
        Recording sink;
        EXPECT_EQ(Load(Base() + path, sink), 1);
        EXPECT_EQ(sink.data, paid);
        // Comparing the whole list also proves that the dialog came up once per load. The host is
        // shown without the server's port.
        EXPECT_EQ(g_dialogs, std::vector<std::string>{"$0.25|127.0.0.1"});
        for (const auto& box : funnel.boxes)
            ADD_FAILURE() << box.text;
        // The pending method is global state. Left set after the retry, it would be there for the
        // next load.
        EXPECT_EQ(pendingPaymentMethod, nullptr);
    }
}

TEST_F(PaidLoads, UnknownMethodShowsTheReplyAndCancelEnds)
{
    Recording unknown;
    // A method the client does not know is no failure: the load returns 1 and the body of the 402
    // reply reaches the stream. The cancelled dialog below returns 0 and delivers nothing.
    EXPECT_EQ(Load(Base() + "/other/item", unknown), 1);
    EXPECT_EQ(unknown.data, "pay for /other/item");
    EXPECT_TRUE(g_dialogs.empty());

    qortest::FunnelRecorder funnel(IDOK);
    g_answer = 0;
    Recording cancelled;
    EXPECT_EQ(Load(Base() + "/pay2/cancelled", cancelled), 0);
    EXPECT_EQ(cancelled.data, "");
    EXPECT_EQ(g_dialogs.size(), 1u);
    EXPECT_EQ(pendingPaymentMethod, nullptr);
}

} // namespace
