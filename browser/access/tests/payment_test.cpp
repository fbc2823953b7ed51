// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "payment.h"
#include "http.h"
#include "loadstate.h"
#include "mime.h"
#include "net.h"
#include "records.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Names the fake resolver knows, with their first address.
struct Known {
    const char* name;
    unsigned char address[4];
};
const Known kHosts[] = {{"desk7.example", {10, 1, 2, 3}}, {"proxy.example", {192, 168, 7, 9}}};
std::vector<std::string> g_lookups;

// Stands in for gethostbyname. Like the real one it returns static storage, which the next
// successful lookup overwrites. The second slot of the list stays null from static initialisation
// and so ends the address list.
hostent* fakeLookup(const char* name)
{
    g_lookups.push_back(name);
    static char* list[2];
    static hostent entry;
    for (const Known& host : kHosts)
        if (std::strcmp(host.name, name) == 0) {
            list[0] = (char*)host.address;
            entry = {(char*)host.name, nullptr, AF_INET, 4, list};
            return &entry;
        }
    // Null is how gethostbyname reports a name it cannot resolve. ChargeKey relies on it with
    // "nowhere.example".
    return nullptr;
}

// What the fakes read and record. Each test gets its own through the fixture, so random starts at
// 0 and answer at 1 without being reset.
struct Outside {
    std::string settings;
    std::string hostName;
    std::string email;
    unsigned random = 0;
    int answer = 1;
    std::vector<std::string> dialogs;  // "cost|host|name on card"
    PaymentFields given;               // what the person types over the [Billing] values
};
// The fakes are free functions and reach the running test's values through this pointer. It is
// valid from the start of SetUp to the end of TearDown.
Outside* g_outside;

int fakeDialog(LPCSTR cost, LPCSTR host, PaymentFields* fields)
{
    // Recorded before the fields are overwritten, so the entry shows the name and city as the
    // caller filled them in.
    g_outside->dialogs.push_back(std::string(cost) + "|" + host + "|" + fields->nameOnCard + "|" + fields->city);
    if (g_outside->answer == 1) {
        PaymentFields typed = g_outside->given;
        typed.city = fields->city;  // kept from the settings
        *fields = typed;
    }
    return g_outside->answer;
}
LPCSTR fakeEmail() { return g_outside->email.c_str(); }
int fakeHostName(char* name, int size)
{
    // An empty name plays the failing gethostname, which leads the key search on to the e-mail
    // address.
    if (g_outside->hostName.empty())
        return -1;
    lstrcpynA(name, g_outside->hostName.c_str(), size);
    return 0;
}
unsigned fakeRandom() { return g_outside->random++ * 2654435761u >> 7; }

PaymentFields validFields()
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

class PaymentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_outside = &outside;
        std::string dir = qortest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        outside.settings = dir + "qorvdl.ini";
        qortest::WriteFile(outside.settings, "");
        Shell_setSettingsFile(outside.settings.c_str());
        // The dialog and the option are the program's; the host, its name
        // and the generator are fixed so the charge key and padding are known.
        EngineHooks hooks = Engine_wiring();
        hooks.payment = {fakeDialog, fakeEmail, fakeHostName, fakeRandom};
        hooks.net.gethostbyname = fakeLookup;
        Engine_install(hooks);
        g_lookups.clear();
        // The pending payment and the asking host are global and outlast a test, so both are
        // cleared before the body runs.
        Payment_releasePending();
        Payment_setAskingHost(nullptr);
    }
    void TearDown() override
    {
        // The engine lets go of the hooks before g_outside becomes null, because the fakes use
        // that pointer unchecked.
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
        Payment_releasePending();
        g_outside = nullptr;
    }
    // Sets up what a 402 reply would leave behind. The strings are duplicates because
    // Payment_releasePending gives them up later. The old pointers are overwritten without being
    // freed, so call this when nothing is pending.
    void pending(const char* method, const char* cost)
    {
        pendingPaymentMethod = Str_duplicate(method);
        pendingPaymentCost = Str_duplicate(cost);
    }
    Outside outside;
};

// The valid and invalid numbers fit the Luhn sum, where every second digit from the right is
// doubled. 4111111111111111 gives 8 + 7*2 + 8*1 = 30, a multiple of 10, while a final 2 makes it
// 31. 422222222222 sums to 40 and is still refused, for its 12 digits, where the 13-digit one
// passes. Blanks and hyphens may stand between groups, but not a blank at the end.
TEST_F(PaymentTest, CardNumbers)
{
    const struct {
        const char* number;
        int kind;
        bool valid;
    } cases[] = {
        {"4111111111111111", 1, true},     {"4111 1111 1111 1111", 1, true}, {"4111-1111-1111-1111", 1, true},
        {"4111111111111111", 2, false},    {"4111111111111111", 3, false},   {"4111111111111112", 1, false},
        {"41111111a1111111", 1, false},    {"4222222222222", 1, true},       {"422222222222", 1, false},
        {"5500000000000004", 2, true},     {"5500000000000004", 1, false},   {"378282246310005", 3, true},
        {"378282246310005", 1, false},     {"4111111111111111", 4, false},   {"", 1, false},
        {"4111111111111111 ", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Payment_checkCardNumber(c.number, c.kind), c.valid) << c.number << " kind " << c.kind;
}

// The check repairs the field in place and returns the messages, joined by a line feed. The cut to
// two characters comes before the digits are filtered: "ab3" becomes "ab" and then "", with both
// messages. In the other order the 3 would be kept.
TEST_F(PaymentTest, MonthAndYearEntries)
{
    const std::string tooLong = "Please enter no more than two digits for this field.";
    const std::string digitsOnly = "Please enter digits only for this field.";
    const struct {
        const char* typed;
        const char* kept;
        std::string boxes;
    } cases[] = {
        {"07", "07", ""},   {"1", "1", ""},    {"", "", ""},
        {"123", "12", tooLong},
        {"x", "", digitsOnly},
        {"x4", "4", digitsOnly},
        {"ab3", "", tooLong + "\n" + digitsOnly},
    };
    for (const auto& c : cases) {
        // A copy, because the check writes the repaired text back into its argument.
        std::string field = c.typed;
        EXPECT_EQ(Payment_checkTwoDigits(field), c.boxes) << c.typed;
        EXPECT_EQ(field, c.kept) << c.typed;
    }
}

TEST_F(PaymentTest, FieldChecks)
{
    const std::string state = "Please use the U.S. Postal Service abbreviation for your State.";
    const std::string required = "All fields except Evening Phone and Company Name are required.";
    const std::string month = "Please enter a month between 1 and 12 for credit card expiration date.";
    const struct {
        const char* what;
        // Each case starts from valid fields and changes what it is about, so the message can be
        // traced to that change. The lambdas capture nothing, which lets them convert to a plain
        // function pointer.
        void (*change)(PaymentFields&);
        std::string box;
    } cases[] = {
        {"valid", [](PaymentFields&) {}, ""},
        {"optional fields empty", [](PaymentFields& f) { f.company = f.eveningPhone = f.year = ""; }, ""},
        {"lower-case card type", [](PaymentFields& f) { f.cardType = "visa"; }, ""},
        {"US state of five letters", [](PaymentFields& f) { f.state = "Texas"; }, state},
        {"other country's region", [](PaymentFields& f) { f.state = "Bayern"; f.countryCode = "DE"; }, ""},
        {"no city", [](PaymentFields& f) { f.city = ""; }, required},
        {"no last name", [](PaymentFields& f) { f.lastName = ""; }, required},
        {"no country", [](PaymentFields& f) { f.countryCode = ""; }, required},
        {"month 13", [](PaymentFields& f) { f.month = "13"; }, month},
        {"month 0", [](PaymentFields& f) { f.month = "0"; }, month},
        {"bad number",
         [](PaymentFields& f) { f.accountNumber = "4111111111111112"; },
         "\"4111111111111112\" is not a valid VISA card number!"},
        {"unknown card", [](PaymentFields& f) { f.cardType = "Discover"; },
         "\"4111 1111 1111 1111\" is not a valid Discover card number!"},
    };
    for (const auto& c : cases) {
        PaymentFields f = validFields();
        c.change(f);
        EXPECT_EQ(Payment_checkFields(f), c.box) << c.what;
    }
}

// Blanks inside a field become %20 and the ampersand %26, so a raw blank can serve as the
// separator between fields. The line end typed after the address is dropped, and month and year
// are joined as 07/27.
TEST_F(PaymentTest, ChargeString)
{
    PaymentFields f = validFields();
    f.address = "  1 Main St.\r\n";
    f.eveningPhone = "x&y";
    EXPECT_EQ(Payment_composeCharge(f), "John%20Q%20Doe  1%20Main%20St. Springfield IL US 62701 555-0100 x%26y VISA "
                                        "4111%201111%201111%201111 07/27 John Doe");
}

// The CRC goes behind the data, high byte first, and the new length is returned: 9 + 2 = 11. The
// buffer therefore needs two spare bytes. FE E8 is the known check value of the unreflected CRC-16
// with polynomial 0x8005 and start value 0. With that start, no data gives 0, written over the
// first two bytes.
TEST_F(PaymentTest, Crc16)
{
    unsigned char buffer[16] = "123456789";
    EXPECT_EQ(Payment_appendCrc16(buffer, 9), 11);
    EXPECT_EQ(buffer[9], 0xFE);
    EXPECT_EQ(buffer[10], 0xE8);
    EXPECT_EQ(Payment_appendCrc16(buffer, 0), 2);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
}

TEST_F(PaymentTest, ScramblingRoundTrip)
{
    // Lengths 0 to 3 leave different remainders when the bytes are regrouped into characters, so
    // the end of the text is tried in each form.
    const char* charges[] = {"", "a", "ab", "abc", "John%20Q%20Doe  1%20Main VISA 4111111111111111 07/27 John Doe"};
    for (const char* charge : charges) {
        char* text = Payment_scrambleCharge(charge, "10.1.2.3");
        ASSERT_NE(text, nullptr);
        std::string scrambled = text;
        // The scrambled text belongs to the caller and goes back through winmem_free, hence the
        // copy taken first.
        winmem_free(text);
        // The text travels as a header value, where a line break would end the header early.
        EXPECT_EQ(scrambled.find_first_of(" \r\n\t:"), std::string::npos) << scrambled;
        // The empty string is found at position 0 of any text, so this check would fail for the
        // empty charge.
        if (*charge) {
            EXPECT_EQ(scrambled.find(charge), std::string::npos);
        }
        std::string back;
        EXPECT_TRUE(Payment_unscrambleCharge(scrambled.c_str(), "10.1.2.3", back)) << charge;
        EXPECT_EQ(back, charge);
        std::string other;
        // A wrong key may be refused or may yield other text, and both are accepted. What must not
        // happen is that the charge itself comes back.
        if (*charge && Payment_unscrambleCharge(scrambled.c_str(), "me@example.com", other)) {
            EXPECT_NE(other, charge);
        }
        // One character changed: the CRC finds it.
        std::string damaged = scrambled;
        // Picks 'q' where the middle character already is 'V', so the text really changes in every
        // case.
        damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'V' ? 'q' : 'V';
        EXPECT_FALSE(Payment_unscrambleCharge(damaged.c_str(), "10.1.2.3", back)) << charge;
    }
    // Random pads: the same charge scrambles differently, and stays readable.
    char* first = Payment_scrambleCharge("same", "k");
    char* second = Payment_scrambleCharge("same", "k");
    EXPECT_STRNE(first, second);
    winmem_free(first);
    winmem_free(second);
}

TEST_F(PaymentTest, ScramblingConstantsComeFromTheSettings)
{
    char* standard = Payment_scrambleCharge("charge", "");
    // Both calls now draw the same numbers from the generator, so the difference between the texts
    // comes from the settings and not from other random values.
    outside.random = 0;
    qortest::WriteFile(outside.settings, "[Payment]\r\nKey Offset=7\r\nCheck Seed=0x3C\r\nPad Minimum=2\r\n"
                                         "Pad Maximum=2\r\nFallback Key=zyxwvuts\r\n");
    // No reload call stands between writing the file and this call, so the constants are read
    // afresh when they are needed. The empty key selects the fallback key, here the one from the
    // file.
    char* changed = Payment_scrambleCharge("charge", "");
    EXPECT_STRNE(standard, changed);
    std::string back;
    EXPECT_TRUE(Payment_unscrambleCharge(changed, "zyxwvuts", back));
    EXPECT_EQ(back, "charge");
    // Six bits go into each character and no fill is added: 11 bytes are 88 bits, which take 15
    // characters.
    EXPECT_EQ(std::strlen(changed), 15u);  // 6 + 2 pad + check + CRC = 11 bytes
    // Unscrambling needs the constants the text was made with, so the defaults must be back before
    // the first text is read.
    qortest::WriteFile(outside.settings, "");
    EXPECT_TRUE(Payment_unscrambleCharge(standard, "qorcharg", back));
    EXPECT_EQ(back, "charge");
    // Values out of range keep the defaults.
    qortest::WriteFile(outside.settings, "[Payment]\r\nKey Offset=300\r\nFallback Key=Short\r\nCheck Seed=x\r\n");
    // The text made with the defaults still comes back, so Key Offset and Check Seed have each
    // fallen back to their default.
    EXPECT_TRUE(Payment_unscrambleCharge(standard, "qorcharg", back));
    EXPECT_EQ(back, "charge");
    winmem_free(standard);
    winmem_free(changed);
}

// The flag goes both ways: true asks for a network address as the key, and on return it tells
// whether the key is one. The order of choice is the proxy's address, this machine's address, the
// e-mail address, and last the fallback key.
TEST_F(PaymentTest, ChargeKey)
{
    outside.hostName = "desk7.example";
    outside.email = "me@example.com";
    bool address = true;
    EXPECT_EQ(Payment_chargeKey(address), "10.1.2.3");
    EXPECT_TRUE(address);

    address = false;
    EXPECT_EQ(Payment_chargeKey(address), "me@example.com");
    EXPECT_FALSE(address);

    // With a proxy set, its address replaces the machine's own, as that is where the server sees
    // the connection come from. Scheme, port and path are stripped before the lookup.
    qortest::WriteFile(outside.settings, "[proxy information]\r\nhttp_proxy=http://proxy.example:8080/\r\n");
    address = true;
    EXPECT_EQ(Payment_chargeKey(address), "192.168.7.9");
    EXPECT_TRUE(address);

    qortest::WriteFile(outside.settings, "");
    // The fake resolver does not know this name. The key falls back to the e-mail address, and the
    // flag is turned off to say so.
    outside.hostName = "nowhere.example";
    address = true;
    EXPECT_EQ(Payment_chargeKey(address), "me@example.com");
    EXPECT_FALSE(address);

    outside.email = std::string(150, 'e');
    // A long e-mail address is cut to 119 characters, so a reader of the charge has to cut it the
    // same way.
    EXPECT_EQ(Payment_chargeKey(address), std::string(119, 'e'));
    outside.email = "";
    outside.hostName = "";
    address = true;
    EXPECT_EQ(Payment_chargeKey(address), "qorcharg");
    EXPECT_FALSE(address);
}

TEST_F(PaymentTest, RequestHeaders)
{
    // The e-mail address stays empty, so version 2, which does not use the network address, ends
    // up with the fallback key "qorcharg".
    outside.hostName = "desk7.example";
    const std::string charge = "abc";
    // The MD5 of "abc" in clear. It is the same in all three cases although the scrambled texts
    // differ, because the digest is taken before scrambling.
    const std::string digest = "ChargeToDigest: 900150983cd24fb0d6963f7d28e17f72\r\n";
    // Method names match in any case, and one without a number is sent as version 1. The version
    // also decides the key: the machine's address for 1, the e-mail address or its fallback for 2.
    const struct {
        const char* method;
        const char* line;
        const char* key;
    } cases[] = {
        {"x-varo-charge", "Payment-Method: x-varo-charge-1\r\n", "10.1.2.3"},
        {"X-Varo-Charge", "Payment-Method: x-varo-charge-1\r\n", "10.1.2.3"},
        {"X-VARO-CHARGE-2", "Payment-Method: x-varo-charge-2\r\n", "qorcharg"},
    };
    for (const auto& c : cases) {
        std::string request = "GET / HTTP/1.0\r\n";
        Payment_writeHeaders(request, c.method, charge);
        std::string head = "GET / HTTP/1.0\r\n" + std::string(c.line) + "ChargeTo: ";
        ASSERT_EQ(request.compare(0, head.size(), head), 0) << request;
        // The scrambled text holds no line break, so the first CR LF after the head is its end.
        size_t end = request.find("\r\n", head.size());
        ASSERT_NE(end, std::string::npos);
        std::string back;
        EXPECT_TRUE(Payment_unscrambleCharge(request.substr(head.size(), end - head.size()).c_str(), c.key, back));
        EXPECT_EQ(back, charge) << c.method;
        // Compares all that is left after the CR LF, so an extra header behind the digest would
        // fail here too.
        EXPECT_EQ(request.substr(end + 2), digest);
    }
    std::string request;
    // An unknown method and a null one both leave the request as it was.
    Payment_writeHeaders(request, "x-other-charge", charge);
    Payment_writeHeaders(request, nullptr, charge);
    EXPECT_EQ(request, "");
}

TEST_F(PaymentTest, DialogOnlyForKnownMethods)
{
    // These values fill the dialog in advance. The fake records both and keeps the city, so Oslo
    // in the charge proves that the settings reach the dialog and its result comes back.
    qortest::WriteFile(outside.settings, "[Billing]\r\nName=Jane Roe\r\nCity=Oslo\r\n");
    outside.given = validFields();
    Payment_setAskingHost("shop.example");

    pending("x-varo-charge", "$0.25");
    std::string charge;
    EXPECT_EQ(Payment_runDialog(charge), 1);
    EXPECT_EQ(outside.dialogs, std::vector<std::string>{"$0.25|shop.example|Jane Roe|Oslo"});
    PaymentFields expected = validFields();
    expected.city = "Oslo";
    EXPECT_EQ(charge, Payment_composeCharge(expected));
    EXPECT_NE(pendingPaymentMethod, nullptr);  // released by the request writer

    // Accepting leaves the pending strings in place, so they are released before pending()
    // overwrites the pointers.
    Payment_releasePending();
    pending("X-VARO-CHARGE-2", "$1");
    outside.answer = 0;
    charge.clear();
    EXPECT_EQ(Payment_runDialog(charge), 0);
    EXPECT_EQ(charge, "");
    // Cancel releases both strings itself, unlike the accepted dialog above. No request will be
    // written that could do it.
    EXPECT_EQ(pendingPaymentMethod, nullptr);
    EXPECT_EQ(pendingPaymentCost, nullptr);
    EXPECT_EQ(outside.dialogs.size(), 2u);

    pending("x-bank-transfer", "$5");
    // 1 means that the load may go on, not that a payment was made. For an unknown method no
    // dialog opens and the charge stays empty.
    EXPECT_EQ(Payment_runDialog(charge), 1);
    EXPECT_EQ(outside.dialogs.size(), 2u);
    EXPECT_EQ(charge, "");
}

// The retry request of the HTTP client carries what the dialog composed.
TEST_F(PaymentTest, RetryRequestCarriesThePayment)
{
    outside.given = validFields();
    pending("x-varo-charge-2", "$1");
    requestMethod = REQUEST_GET;
    std::string request, charge;
    ASSERT_EQ(Http_composeRequest(request, "http://shop.example/item", charge, 0), 0);
    PaymentFields typed = validFields();
    typed.city = "";  // the fake dialog keeps the empty [Billing] city
    EXPECT_EQ(charge, Payment_composeCharge(typed));
    // The leading CR LF makes sure that the match starts at a header line, and the two headers
    // must follow each other directly.
    size_t at = request.find("\r\nPayment-Method: x-varo-charge-2\r\nChargeTo: ");
    ASSERT_NE(at, std::string::npos) << request;
    // 10 is the length of "ChargeTo: ". With its colon this cannot match ChargeToDigest.
    size_t start = request.find("ChargeTo: ", at) + 10;
    std::string back;
    EXPECT_TRUE(Payment_unscrambleCharge(request.substr(start, request.find("\r\n", start) - start).c_str(),
                                         "qorcharg", back));
    EXPECT_EQ(back, charge);
    EXPECT_NE(request.find("\r\nChargeToDigest: "), std::string::npos);
    // The method is needed until the headers are written, and the request writer then releases it.
    // A later request therefore does not pay again.
    EXPECT_EQ(pendingPaymentMethod, nullptr);

    // Cancel ends the load; an unknown method sends no payment at all.
    pending("x-varo-charge", "$1");
    outside.answer = 0;
    charge.clear();
    // A cancelled dialog comes out of the composer as -14, which keeps it apart from the 0 of a
    // finished request.
    EXPECT_EQ(Http_composeRequest(request, "http://shop.example/item", charge, 0), -14);
    pending("x-bank-transfer", "$5");
    ASSERT_EQ(Http_composeRequest(request, "http://shop.example/item", charge, 0), 0);
    // The string was used for the paid request before, so finding no payment header also shows
    // that its old content was replaced.
    EXPECT_EQ(request.find("Payment-Method"), std::string::npos);
    EXPECT_EQ(request.find("ChargeTo"), std::string::npos);
    // One dialog for the paid request and one for the cancelled one; the unknown method adds none.
    EXPECT_EQ(outside.dialogs.size(), 2u);
}

} // namespace
