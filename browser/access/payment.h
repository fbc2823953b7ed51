// The payment exchange: after a 402 reply the Payment Required dialog turns
// the user's card and billing data into a charge string, and the next
// request carries it scrambled, with its MD5 digest.
#pragma once
#include <windows.h>

#include <string>

// What the dialog exchanges; `countryCode` is the two-letter code of the
// chosen country (empty: none chosen).
struct PaymentFields {
    std::string nameOnCard, company, address, city, state, countryCode, postalCode, phone, eveningPhone,
        cardType, accountNumber, month, year, firstName, lastName;
};

// What the exchange needs outside this module; an empty slot gives the
// fallback named.
struct PaymentHooks {
    // The Payment Required dialog, its fields filled from [Billing]: 1 after
    // OK with the fields as checked (empty: Cancel).
    int (*runDialog)(LPCSTR cost, LPCSTR host, PaymentFields* fields);
    LPCSTR (*emailAddress)();                 // none
    int (*hostName)(char* name, int size);    // gethostname
    unsigned (*random)();                     // a generator seeded at first use
};
void Payment_setHooks(const PaymentHooks* hooks);  // null: every slot empty
// What the empty slots use: a generator seeded at first use, and gethostname.
unsigned Payment_random();
int Payment_hostName(char* name, int size);

enum {
    PAYMENT_KEY_LENGTH = 119,
    PAYMENT_US_COUNTRY = 223,  // United States in the country list
};

// The two methods answered ("x-varo-charge", "x-varo-charge-2"), case-blind.
bool Payment_isKnownMethod(LPCSTR method);
// The host whose reply asked for payment, named by the dialog.
void Payment_setAskingHost(LPCSTR host);

int Payment_runDialog(std::string& charge);
void Payment_writeHeaders(std::string& request, LPCSTR method, const std::string& charge);

// The [Billing] values the dialog starts with.
PaymentFields Payment_readBilling();
// The checks of OK: "" when the fields may go, else the box text.
std::string Payment_checkFields(const PaymentFields& fields);
// The month and year entries: at most two digits. The box texts of what was
// repaired ("" when the entry was fine).
std::string Payment_checkTwoDigits(std::string& field);
bool Payment_checkCardNumber(LPCSTR number, int kind);  // kind 1 VISA, 2 Mastercard, 3 American Express
std::string Payment_composeCharge(const PaymentFields& fields);

std::string Payment_chargeKey(bool& addressKey);
// A new winmem text the caller frees (null when no memory).
char* Payment_scrambleCharge(LPCSTR charge, LPCSTR key);
// What the charging server does with it: the charge string, or false when
// the text is damaged.
bool Payment_unscrambleCharge(LPCSTR text, LPCSTR key, std::string& charge);
int Payment_appendCrc16(unsigned char* buffer, int length);  // CRC-16/BUYPASS, high byte first
