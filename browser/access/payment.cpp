// The payment exchange.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "payment.h"
#include "fileres.h"
#include "loadmgr.h"
#include "md5.h"
#include "mime.h"
#include "net.h"
#include "records.h"
#include "services.h"
#include "url.h"
#include "winmem.h"
#include "profile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds the payment headers of a request and holds the checks behind the payment dialog.
// Payment_runDialog starts from the stored billing values, hands them to the dialog hook and
// composes the accepted fields into one charge string. Payment_writeHeaders then picks a key,
// scrambles that string and adds its MD5 digest. Payment_unscrambleCharge reverses the scrambling,
// so the two must change together and run with the same constants and key. The hooks and the
// asking host are module state, to be set before the dialog runs.
PaymentHooks g_hooks;
std::string g_askingHost;
// State of the built-in generator. A separate flag records the seeding because zero is a possible
// seed.
uint32_t g_seed;
bool g_seeded;

// A character's position here is its six-bit value, for encoding and decoding alike, so reordering
// the text makes charges unreadable to a peer that keeps the old order.
const char kAlphabet[] = "Vq3Xb9LkTz0RmF7hWc2NpJ5sYg8DxK1vHt4QnB6wZr-GjM_yCfPdSlA.eEuIaOoU";
// The size of 65 counts the closing NUL.
static_assert(sizeof kAlphabet == 65, "64 characters");

LPCSTR settingsFile()
{
    return Shell_settingsFile();
}

std::string profile(LPCSTR section, LPCSTR key, LPCSTR fallback = "")
{
    char value[256];
    Profile_getString(section, key, fallback, value, sizeof value, settingsFile());
    return value;
}

// The values the charging servers share with the browser; a setting that is
// out of range keeps the default.
struct Constants {
    std::string fallbackKey = "qorcharg";
    int offset = 0x5A;
    int padMinimum = 4;
    int padMaximum = 11;
    int checkSeed = 0xA5;
};

// Base 0 lets a setting be written in decimal, as 0x hexadecimal or as octal with a leading 0.
// Trailing characters, as in "12x", make the whole setting invalid, and the fallback is used.
int profileNumber(LPCSTR key, int fallback, int low, int high)
{
    std::string text = profile("Payment", key);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 0);
    return end && !*end && value >= low && value <= high ? (int)value : fallback;
}

// The settings are read again on each call, so a changed value takes effect with the next charge.
Constants constants()
{
    Constants c;
    std::string word = profile("Payment", "Fallback Key");
    // The word is taken only when it has exactly eight characters, all from a to z.
    bool valid = word.size() == 8;
    for (char ch : word)
        valid = valid && ch >= 'a' && ch <= 'z';
    if (valid)
        c.fallbackKey = word;
    c.offset = profileNumber("Key Offset", c.offset, 0, 255);
    c.padMinimum = profileNumber("Pad Minimum", c.padMinimum, 0, 64);
    c.padMaximum = profileNumber("Pad Maximum", c.padMaximum, 0, 64);
    c.checkSeed = profileNumber("Check Seed", c.checkSeed, 0, 255);
    // Keeps the divisor in Payment_scrambleCharge above zero: a minimum of 12 with the default
    // maximum of 11 would give 11 - 12 + 1 = 0.
    if (c.padMaximum < c.padMinimum)
        c.padMaximum = c.padMinimum;
    return c;
}

unsigned nextRandom()
{
    return g_hooks.random ? g_hooks.random() : Payment_random();
}

std::string loadText(UINT id, LPCSTR fallback) { return Shell_loadString(id, fallback); }

bool isBlank(const std::string& text) { return text.empty(); }

// The host of the proxy setting ("http://host:port/" or "host:port").
std::string proxyHost(const std::string& proxy)
{
    std::string host;
    if (proxy.find("://") != std::string::npos) {
        char* part = Url_parse(proxy.c_str(), "", URL_HOST);
        host = part ? part : "";
        winmem_free(part);
    } else {
        host = proxy.substr(0, proxy.find('/'));
    }
    // User data before the last at-sign goes first, since it may hold a colon of its own:
    // "user:word@cache:8080" becomes "cache:8080", then "cache".
    if (size_t at = host.rfind('@'); at != std::string::npos)
        host.erase(0, at + 1);
    if (size_t colon = host.find(':'); colon != std::string::npos)
        host.erase(colon);
    return host;
}

} // namespace

void Payment_setHooks(const PaymentHooks* hooks)
{
    g_hooks = hooks ? *hooks : PaymentHooks{};
}

unsigned Payment_random()
{
    if (!g_seeded) {
        g_seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
        g_seeded = true;
    }
    // A linear congruential step, wrapping at 32 bits. The low bits of such a generator repeat
    // after short periods, so the lowest eight are dropped from the result.
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 8;
}

int Payment_hostName(char* name, int size)
{
    return gethostname(name, size);
}

bool Payment_isKnownMethod(LPCSTR method)
{
    return method && (Str_caseCompare(method, "x-varo-charge") == 0 || Str_caseCompare(method, "x-varo-charge-2") == 0);
}

void Payment_setAskingHost(LPCSTR host)
{
    g_askingHost = host ? host : "";
}

PaymentFields Payment_readBilling()
{
    PaymentFields f;
    f.nameOnCard = profile("Billing", "Name");
    f.company = profile("Billing", "Company Name");
    f.address = profile("Billing", "Address");
    f.city = profile("Billing", "City");
    f.state = profile("Billing", "State/Region");
    f.postalCode = profile("Billing", "Postal Code");
    f.phone = profile("Billing", "Day Phone");
    f.eveningPhone = profile("Billing", "Eve Phone");
    f.accountNumber = profile("Billing", "Account Number");
    f.month = profile("Billing", "Expiration Month");
    f.year = profile("Billing", "Expiration Year");
    f.cardType = profile("Billing", "Card Type");
    f.firstName = profile("Billing", "First Name");
    f.lastName = profile("Billing", "Last Name");
    return f;
}

// Repairs the entry in place and returns a message for each repair, separated by a line feed. The
// cut comes first: "a12" becomes "a1", then "1", and both messages are returned.
std::string Payment_checkTwoDigits(std::string& field)
{
    std::string boxes;
    if (field.size() > 2) {
        boxes += "Please enter no more than two digits for this field.";
        field.resize(2);
    }
    if (!field.empty() && !std::isdigit((unsigned char)field[0])) {
        if (!boxes.empty())
            boxes += '\n';
        boxes += "Please enter digits only for this field.";
        std::string digits;
        for (char c : field)
            if (std::isdigit((unsigned char)c))
                digits += c;
        field = digits;
    }
    return boxes;
}

// Applies the Luhn checksum from right to left, then the length and leading digit of the card
// kind. Blanks and hyphens between digits are skipped, but the last character must itself be a
// digit.
bool Payment_checkCardNumber(LPCSTR number, int kind)
{
    if (!number || !*number || kind < 1 || kind > 3)
        return false;
    int length = (int)std::strlen(number);
    char check = number[length - 1];
    if (!std::isdigit((unsigned char)check))
        return false;
    int sum = check - '0';
    int digits = 1;
    int weight = 2;
    char first = check;
    for (int i = length - 2; i >= 0; --i) {
        char c = number[i];
        if (c == '-' || c == ' ')
            continue;
        if (!std::isdigit((unsigned char)c))
            return false;
        int product = (c - '0') * weight;
        // Adds the decimal digits of the product: an 8 with weight 2 gives 16, which counts as 1 +
        // 6 = 7.
        sum += product / 10 + product % 10;
        // Alternates between 2 and 1. Skipped separators do not reach this step, so they leave the
        // weights in place.
        weight = 3 - weight;
        ++digits;
        // After the loop this holds the leftmost digit, which the kind test needs.
        first = c;
    }
    if (sum % 10 != 0)
        return false;
    switch (kind) {
    case 1:
        return (digits == 13 || digits == 16) && first == '4';
    case 2:
        return digits == 16 && first == '5';
    default:
        return digits == 15 && first == '3';
    }
}

std::string Payment_checkFields(const PaymentFields& f)
{
    // Tested before the required fields, so a US entry with an empty state gets the message about
    // the abbreviation.
    if (f.countryCode == "US" && f.state.size() != 2)
        return loadText(IDS_PAY_STATE, "Please use the U.S. Postal Service abbreviation for your State.");
    const std::string* required[] = {&f.nameOnCard, &f.address,       &f.city,  &f.state,
                                     &f.postalCode, &f.phone,         &f.accountNumber,
                                     &f.month,      &f.cardType,      &f.firstName, &f.lastName};
    bool missing = f.countryCode.empty();
    for (const std::string* field : required)
        missing = missing || isBlank(*field);
    if (missing)
        return loadText(IDS_PAY_REQUIRED, "All fields except Evening Phone and Company Name are required.");
    int month = std::atoi(f.month.c_str());
    if (month < 1 || month > 12)
        return loadText(IDS_PAY_MONTH, "Please enter a month between 1 and 12 for credit card expiration date.");
    // Stays 0 for an unknown card type, which Payment_checkCardNumber rejects.
    int kind = 0;
    if (Str_caseCompare(f.cardType.c_str(), "VISA") == 0)
        kind = 1;
    else if (Str_caseCompare(f.cardType.c_str(), "Mastercard") == 0)
        kind = 2;
    else if (Str_caseCompare(f.cardType.c_str(), "American Express") == 0)
        kind = 3;
    if (!Payment_checkCardNumber(f.accountNumber.c_str(), kind))
        return "\"" + f.accountNumber + "\" is not a valid " + f.cardType + " card number!";
    return "";
}

// The order of the fields and the single blanks between them are the format of the charge string.
// Month and year share one place, joined by a slash.
std::string Payment_composeCharge(const PaymentFields& f)
{
    auto e = [](const std::string& text) { return Access_escapeSearchWords(text.c_str()); };
    return e(f.nameOnCard) + " " + e(f.company) + " " + e(f.address) + " " + e(f.city) + " " + e(f.state) + " " +
           e(f.countryCode) + " " + e(f.postalCode) + " " + e(f.phone) + " " + e(f.eveningPhone) + " " +
           e(f.cardType) + " " + e(f.accountNumber) + " " + e(f.month) + "/" + e(f.year) + " " + e(f.firstName) +
           " " + e(f.lastName);
}

// Returns 1 when the request may go on and 0 when it was cancelled. For a method that is not known
// it returns 1 and leaves the charge untouched. A missing dialog hook counts as a cancel.
int Payment_runDialog(std::string& charge)
{
    // Only the two known methods are asked about; any other goes without payment.
    if (!Payment_isKnownMethod(pendingPaymentMethod))
        return 1;
    PaymentFields fields = Payment_readBilling();
    LPCSTR cost = pendingPaymentCost ? pendingPaymentCost : "";
    if (!g_hooks.runDialog || g_hooks.runDialog(cost, g_askingHost.c_str(), &fields) != 1) {
        Payment_releasePending();
        return 0;
    }
    charge = Payment_composeCharge(fields);
    return 1;
}

// On entry the flag asks for a key made from an IP address; on return it tells whether one was
// used. The address is that of the proxy host, or of this machine when no proxy is set. If no
// address is found, the e-mail address serves, then the fallback word.
std::string Payment_chargeKey(bool& addressKey)
{
    if (addressKey) {
        std::string host = proxyHost(profile("proxy information", "http_proxy"));
        if (host.empty()) {
            char name[PAYMENT_KEY_LENGTH + 1] = "";
            int failed = (g_hooks.hostName ? g_hooks.hostName : Payment_hostName)(name, sizeof name);
            // gethostname need not end a truncated name with a NUL.
            name[sizeof name - 1] = '\0';
            if (failed == 0)
                host = name;
        }
        if (struct hostent* entry = host.empty() ? nullptr : Net_lookupHost(host.c_str());
            entry && entry->h_addr_list && entry->h_addr_list[0]) {
            const unsigned char* a = (const unsigned char*)entry->h_addr_list[0];
            char key[32];
            std::snprintf(key, sizeof key, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
            return key;
        }
    }
    addressKey = false;
    LPCSTR email = g_hooks.emailAddress ? g_hooks.emailAddress() : nullptr;
    if (email && *email)
        return std::string(email).substr(0, PAYMENT_KEY_LENGTH);
    return constants().fallbackKey;
}

// Appends the CRC of the first bytes, so the buffer needs room for two more than the given length.
// The single byte 01 shifts up to 8000 hex, is reduced once by the polynomial and yields 80 05.
int Payment_appendCrc16(unsigned char* buffer, int length)
{
    uint16_t crc = 0;
    for (int i = 0; i < length; ++i) {
        crc ^= (uint16_t)(buffer[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? (uint16_t)((crc << 1) ^ 0x8005) : (uint16_t)(crc << 1);
    }
    buffer[length] = (unsigned char)(crc >> 8);
    buffer[length + 1] = (unsigned char)crc;
    return length + 2;
}

// Pads the charge with random printable characters, mixes it with the repeating key, adds a check
// byte and a CRC, and writes all of it in six-bit characters.
char* Payment_scrambleCharge(LPCSTR charge, LPCSTR key)
{
    Constants c = constants();
    std::string k = key && *key ? key : c.fallbackKey;
    std::string plain = charge ? charge : "";
    // Both limits are included: with 4 and 11, a random value of 13 gives 4 + 13 % 8 = 9
    // characters.
    int pad = c.padMinimum + (int)(nextRandom() % (unsigned)(c.padMaximum - c.padMinimum + 1));
    for (int i = 0; i < pad; ++i)
        plain += (char)(0x20 + nextRandom() % 95);

    // The three extra bytes hold the check byte and the two CRC bytes.
    std::string bytes(plain.size() + 3, '\0');
    unsigned char* b = (unsigned char*)&bytes[0];
    unsigned char sum = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        // With offset 0x5A, 'A' (0x41) under the key character 'a' (0x61) becomes 0x20, then 0x7A.
        // Decoding must subtract before it applies the key.
        b[i] = (unsigned char)((((unsigned char)plain[i] ^ (unsigned char)k[i % k.size()]) + c.offset) & 0xFF);
        sum ^= b[i];
    }
    // Carries the pad length, which the receiver gets back by XOR with the seed and the sum: seed
    // 0xA5, pad 9 and sum 0x7A give 0xD6.
    b[plain.size()] = (unsigned char)(c.checkSeed ^ pad ^ sum);
    Payment_appendCrc16(b, (int)plain.size() + 1);

    std::string text;
    uint32_t bits = 0;
    int held = 0;
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 6) {
            held -= 6;
            text += kAlphabet[(bits >> held) & 63];
        }
    }
    // The last two or four bits are filled up with zeros on the right. No padding character marks
    // this; the decoder drops the incomplete byte.
    if (held > 0)
        text += kAlphabet[(bits << (6 - held)) & 63];
    return Str_duplicate(text.c_str());
}

// Undoes the steps in reverse order and sets the charge only after the CRC and the pad length have
// passed. On false the caller's string is unchanged.
bool Payment_unscrambleCharge(LPCSTR text, LPCSTR key, std::string& charge)
{
    Constants c = constants();
    std::string k = key && *key ? key : c.fallbackKey;
    std::string bytes;
    uint32_t bits = 0;
    int held = 0;
    for (LPCSTR p = text ? text : ""; *p; ++p) {
        const char* at = std::strchr(kAlphabet, *p);
        if (!at)
            return false;
        bits = (bits << 6) | (uint32_t)(at - kAlphabet);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += (char)((bits >> held) & 0xFF);
        }
    }
    if (bytes.size() < 3)
        return false;
    size_t body = bytes.size() - 3;
    // Copies the body and check byte, with two blanks as room for the recomputed CRC.
    std::string crc = bytes.substr(0, body + 1) + "  ";
    Payment_appendCrc16((unsigned char*)&crc[0], (int)body + 1);
    if (crc.compare(body + 1, 2, bytes, body + 1, 2) != 0)
        return false;
    unsigned char sum = 0;
    for (size_t i = 0; i < body; ++i)
        sum ^= (unsigned char)bytes[i];
    int pad = (unsigned char)bytes[body] ^ c.checkSeed ^ sum;
    // A pad length outside the configured range, or longer than the body, means damaged text or
    // different constants.
    if (pad < c.padMinimum || pad > c.padMaximum || (size_t)pad > body)
        return false;
    charge.clear();
    for (size_t i = 0; i + pad < body; ++i)
        charge += (char)((((unsigned char)bytes[i] - c.offset) & 0xFF) ^ (unsigned char)k[i % k.size()]);
    return true;
}

void Payment_writeHeaders(std::string& request, LPCSTR method, const std::string& charge)
{
    if (!Payment_isKnownMethod(method))
        return;
    bool addressKey = Str_caseCompare(method, "x-varo-charge") == 0;
    // May clear the flag, so the method suffix below must be written after this call: "-1"
    // announces an address key, "-2" the other kinds.
    std::string key = Payment_chargeKey(addressKey);
    request += "Payment-Method: x-varo-charge";
    request += addressKey ? "-1\r\n" : "-2\r\n";
    char* scrambled = Payment_scrambleCharge(charge.c_str(), key.c_str());
    request += "ChargeTo: ";
    request += scrambled ? scrambled : "";
    request += "\r\n";
    winmem_free(scrambled);
    unsigned char digest[16];
    // The digest covers the charge string before padding and scrambling, so the receiver can
    // compare it with the unscrambled text.
    if (Md5_digestString(charge.c_str(), digest)) {
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        request += "ChargeToDigest: ";
        request += hex;
        request += "\r\n";
    }
}
