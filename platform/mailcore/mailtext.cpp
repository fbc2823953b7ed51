/*
 * Turns mail text into what the program shows and sends: it parses headers, dates, encoded words
 * and address lists, makes listing lines and composes outgoing messages. HeaderEnd decides line by
 * line where a header stops, for ParseHeader as well as ComposeStored. ListingLine looks fields up
 * in the parsed header and decodes them to code page 1252. ComposeRecord builds a message from a
 * caller's record and ComposeStored from text that already has a header; both check the addresses
 * first, then write CRLF text. File reading and local time conversion come in as function
 * pointers, and the clock values through SendSettings.
 */
#include "mailtext.h"
#include "attachentry.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace mail {

const char kBeginMarker[] = "<---- Begin Attached File ---->";
const char kEndMarker[] = "<---- End Attached File ---->";
const char kMailer[] = "X-Mailer: QOR Mail 3.X (VARO, Inc.)";

namespace {

// Longest From and Subject text in a listing line, counted after decoding.
constexpr size_t kSenderField = 100;
constexpr size_t kSubjectField = 128;
const char kNone[] = "(none)";

// Handles ASCII letters alone and ignores the locale, so bytes above 127 in names and values pass
// through unchanged.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::string LowerCopy(std::string text)
{
    for (char& c : text)
        c = Lower(c);
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits text into lines at LF; the CRs before each LF are dropped.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // A closing LF does not start another line, but empty lines in between are kept:
    // "a\r\n\r\nb\n" gives "a", "" and "b".
    while (at < text.size()) {
        size_t lf = text.find('\n', at);
        size_t end = lf == std::string::npos ? text.size() : lf;
        size_t cut = end;
        while (cut > at && text[cut - 1] == '\r')
            --cut;
        lines.push_back(text.substr(at, cut - at));
        at = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
}

// ---- Encoded words ----

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An underscore stands for a blank and "=E9" for the byte E9. A '=' without two hex digits after
// it fails the whole word, and the caller then leaves the text undecoded.
bool DecodeQ(const std::string& in, std::string& out)
{
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=') {
            if (i + 2 >= in.size())
                return false;
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += (char)(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Collects six bits per character and emits a byte whenever eight are there. For "QUI=" the values
// 16, 20 and 8 give 18 bits: "A" comes out after the second character, "B" after the third, and
// the two bits left over are dropped.
bool DecodeB(const std::string& in, std::string& out)
{
    unsigned bits = 0;
    int count = 0;
    for (char c : in) {
        if (c == '=')
            break;
        int v = Base64Value(c);
        if (v < 0)
            return false;
        // Old bits run off the top of the unsigned value; that is harmless, since count is below 8
        // before each step and only the lowest bits are still needed.
        bits = (bits << 6) | (unsigned)v;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += (char)((bits >> count) & 0xFF);
        }
    }
    return true;
}

// Maps a charset name to a Windows code page, 0 when the name is unknown. The table goes first
// because some of its names would also fit the number patterns below with another result:
// "iso-8859-1" must give 1252, not 28591.
UINT CodePageOf(std::string charset)
{
    charset = LowerCopy(charset);
    // A language tag may follow the charset, as in "utf-8*en"; it has no bearing on the code page.
    size_t star = charset.find('*');
    if (star != std::string::npos)
        charset.erase(star);
    static const struct {
        const char* name;
        UINT page;
    } known[] = {
        {"us-ascii", 1252}, {"ascii", 1252}, {"iso-8859-1", 1252}, {"iso_8859-1", 1252}, {"latin1", 1252},
        {"l1", 1252}, {"windows-1252", 1252}, {"cp1252", 1252}, {"utf-8", 65001}, {"utf8", 65001},
        {"utf-7", 65000}, {"koi8-r", 20866}, {"koi8-u", 21866}, {"shift_jis", 932}, {"sjis", 932},
        {"euc-jp", 20932}, {"iso-2022-jp", 50220}, {"gb2312", 936}, {"gbk", 936}, {"gb18030", 54936},
        {"big5", 950}, {"euc-kr", 51949}, {"ks_c_5601-1987", 949}, {"ibm437", 437}, {"ibm850", 850},
        {"ibm866", 866}, {"tis-620", 874}, {"iso-8859-8-i", 28598},
    };
    for (const auto& k : known)
        if (charset == k.name)
            return k.page;
    // Reads the digits after a prefix: "iso-8859-2" gives 28590 + 2 = 28592, "windows-1251" gives
    // 1251. The limit on value stops a long run of digits before it can overflow, and a prefix
    // without digits gives 0.
    auto number = [&](const char* prefix, UINT base) -> UINT {
        size_t n = std::strlen(prefix);
        if (charset.compare(0, n, prefix) != 0 || charset.size() == n)
            return 0;
        UINT value = 0;
        for (size_t i = n; i < charset.size(); ++i) {
            if (!std::isdigit((unsigned char)charset[i]) || value > 100000)
                return 0;
            value = value * 10 + (UINT)(charset[i] - '0');
        }
        return base + value;
    };
    if (UINT p = number("iso-8859-", 28590))
        return p;
    if (UINT p = number("windows-", 0))
        return p;
    if (UINT p = number("cp", 0))
        return p;
    return 0;
}

// Converts through UTF-16, as Windows has no direct way from one code page to another. False means
// the charset is unknown, not installed or not convertible; the encoded word then stays as it was
// written.
bool ToCp1252(const std::string& charset, const std::string& bytes, std::string& out)
{
    UINT page = CodePageOf(charset);
    if (!page)
        return false;
    // Bytes already in the target code page are copied as they are, which also keeps high bytes
    // sent under an ASCII label.
    if (page == 1252) {
        out = bytes;
        return true;
    }
    if (!IsValidCodePage(page))
        return false;
    // MultiByteToWideChar fails on a length of zero, so an empty text has to succeed before it is
    // called.
    if (bytes.empty()) {
        out.clear();
        return true;
    }
    // The first call of each pair measures and the second converts into a buffer of that size.
    // Characters that 1252 can't show become "?".
    int wide = MultiByteToWideChar(page, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    if (wide <= 0)
        return false;
    std::wstring w((size_t)wide, L'\0');
    MultiByteToWideChar(page, 0, bytes.data(), (int)bytes.size(), &w[0], wide);
    int narrow = WideCharToMultiByte(1252, 0, w.data(), wide, nullptr, 0, "?", nullptr);
    if (narrow <= 0)
        return false;
    out.assign((size_t)narrow, '\0');
    WideCharToMultiByte(1252, 0, w.data(), wide, &out[0], narrow, "?", nullptr);
    return true;
}

// One encoded word at `at`; its decoded text and the position after it.
bool EncodedWord(const std::string& text, size_t at, std::string& decoded, size_t* end)
{
    if (text.compare(at, 2, "=?") != 0)
        return false;
    // In "=?iso-8859-1?Q?Caf=E9?=" read from 0, q1 is 12, the encoding letter is at 13, the body
    // starts at 15, the closing "?=" is at 21 and the position handed back is 23.
    size_t q1 = text.find('?', at + 2);
    if (q1 == std::string::npos || q1 == at + 2 || q1 + 2 >= text.size() || text[q1 + 2] != '?')
        return false;
    char encoding = Lower(text[q1 + 1]);
    size_t close = text.find("?=", q1 + 3);
    if (close == std::string::npos)
        return false;
    std::string charset = text.substr(at + 2, q1 - at - 2);
    std::string body = text.substr(q1 + 3, close - q1 - 3);
    // An encoded word holds no blanks. Finding one means that the "?=" belongs to something
    // further on in the line.
    for (char c : body)
        if (c == ' ' || c == '\t')
            return false;
    std::string bytes;
    if (encoding == 'q') {
        if (!DecodeQ(body, bytes))
            return false;
    } else if (encoding == 'b') {
        if (!DecodeB(body, bytes))
            return false;
    } else {
        return false;
    }
    if (!ToCp1252(charset, bytes, decoded))
        return false;
    // Encoded bytes can hide line breaks and tabs. Turned into blanks, they can't break a header
    // value or a listing line apart.
    for (char& c : decoded)
        if (c == '\r' || c == '\n' || c == '\t' || c == '\0')
            c = ' ';
    *end = close + 2;
    return true;
}

// ---- Dates ----

int64_t DaysFromCivil(int y, unsigned m, unsigned d)
{
    // The year is taken to begin in March, which puts the leap day at its end and lets one formula
    // serve all months. January and February therefore belong to the year before.
    y -= m <= 2;
    // The Gregorian calendar repeats every 400 years, or 146097 days. For 1970-01-01 y becomes
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives day 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = (unsigned)(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (int64_t)doe - 719468; // days since 1970-01-01
}

constexpr int64_t kEpoch1601 = 11644473600LL; // seconds from 1601 to 1970

// The month must be 1 to 12, since it indexes the table unchecked; ParseDate passes a month that
// MonthOf has found.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Compares the first three letters alone, so "Dec" and "December" both give 12. Zero means that
// the token is no month, which ParseDate uses to tell its two layouts apart.
int MonthOf(const std::string& token)
{
    if (token.size() < 3)
        return 0;
    std::string t = LowerCopy(token.substr(0, 3));
    for (int i = 0; i < 12; ++i)
        if (t == kMonths[i])
            return i + 1;
    return 0;
}

bool IsDayName(const std::string& token)
{
    static const char* const days[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    if (token.size() < 3)
        return false;
    std::string t = LowerCopy(token.substr(0, 3));
    for (const char* d : days)
        if (t == d)
            return true;
    return false;
}

// Takes digits alone, with no sign or blanks. The limit on digits also keeps the sum within an
// int; the callers here pass 2 or 4.
bool Number(const std::string& token, int maxDigits, int* value)
{
    if (token.empty() || (int)token.size() > maxDigits)
        return false;
    int v = 0;
    for (char c : token) {
        if (!std::isdigit((unsigned char)c))
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// Seconds may be left out and are then 0, as in "13:37". Ranges are not tested here: "99:99"
// passes and is turned down later by ParseDate.
bool ParseTime(const std::string& token, int* h, int* m, int* s)
{
    size_t c1 = token.find(':');
    if (c1 == std::string::npos)
        return false;
    size_t c2 = token.find(':', c1 + 1);
    *s = 0;
    if (!Number(token.substr(0, c1), 2, h))
        return false;
    if (c2 == std::string::npos)
        return Number(token.substr(c1 + 1), 2, m);
    return Number(token.substr(c1 + 1, c2 - c1 - 1), 2, m) && Number(token.substr(c2 + 1), 2, s);
}

// Minutes east of UTC; false when the token is not a zone.
bool ParseZone(const std::string& token, int* east)
{
    // Hours and minutes are taken apart before the sign is applied: "-0530" gives 5 * 60 + 30 =
    // 330, then -330.
    if (token.size() == 5 && (token[0] == '+' || token[0] == '-')) {
        int hhmm;
        if (!Number(token.substr(1), 4, &hhmm) || hhmm % 100 >= 60 || hhmm / 100 > 23)
            return false;
        *east = (hhmm / 100 * 60 + hhmm % 100) * (token[0] == '-' ? -1 : 1);
        return true;
    }
    static const struct {
        const char* name;
        int hours;
    } zones[] = {{"ut", 0},  {"utc", 0}, {"gmt", 0}, {"z", 0},   {"est", -5}, {"edt", -4},
                 {"cst", -6}, {"cdt", -5}, {"mst", -7}, {"mdt", -6}, {"pst", -8}, {"pdt", -7}};
    std::string t = LowerCopy(token);
    for (const auto& z : zones)
        if (t == z.name) {
            *east = z.hours * 60;
            return true;
        }
    // Military letters and other names: their meaning was never agreed, so UTC.
    bool alpha = !t.empty();
    for (char c : t)
        alpha = alpha && c >= 'a' && c <= 'z';
    if (alpha) {
        *east = 0;
        return true;
    }
    return false;
}

// Drops comments in parentheses and treats commas as blanks, so "Tue, 26-Dec-2023 13:37:00+0100
// (CET)" comes out as "Tue", "26", "Dec", "2023", "13:37:00" and "+0100". ParseDate can then go by
// position alone.
std::vector<std::string> DateTokens(const std::string& text)
{
    std::string clean;
    int depth = 0;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            clean += (c == ',' || c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
    }
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < clean.size()) {
        while (at < clean.size() && clean[at] == ' ')
            ++at;
        size_t end = clean.find(' ', at);
        if (end == std::string::npos)
            end = clean.size();
        if (end > at) {
            std::string t = clean.substr(at, end - at);
            // "00:01+0000": a zone written against the time.
            size_t sign = t.find_first_of("+-");
            // A colon before the sign marks the token as a time; without that test a hyphenated
            // date would be cut here instead of below.
            if (sign != std::string::npos && sign > 0 && t.find(':') != std::string::npos && t.find(':') < sign
                && std::isdigit((unsigned char)t[sign - 1])) {
                tokens.push_back(t.substr(0, sign));
                tokens.push_back(t.substr(sign));
                at = end;
                continue;
            }
            // "26-Dec-2023" as three tokens.
            size_t dash = t.find('-');
            if (dash != std::string::npos && dash > 0 && std::isdigit((unsigned char)t[0]) && dash + 1 < t.size()
                && std::isalpha((unsigned char)t[dash + 1])) {
                size_t dash2 = t.find('-', dash + 1);
                tokens.push_back(t.substr(0, dash));
                if (dash2 == std::string::npos) {
                    tokens.push_back(t.substr(dash + 1));
                } else {
                    tokens.push_back(t.substr(dash + 1, dash2 - dash - 1));
                    tokens.push_back(t.substr(dash2 + 1));
                }
            } else {
                tokens.push_back(t);
            }
        }
        at = end;
    }
    return tokens;
}

// ---- Addresses ----

std::string StripComments(const std::string& text)
{
    std::string out;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                quoted = false;
        } else if (depth > 0) {
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
        } else if (c == '(') {
            ++depth;
        } else if (c == '"') {
            quoted = true;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Reduces one list entry to its bare address. True with an empty address means that the entry
// names nobody and can be passed over; false means that it can't be used: an open quote, a '<'
// without '>', text after the '>', or an address that PlainAddress refuses.
bool ItemAddress(const std::string& raw, std::string& address)
{
    std::string item = Trim(StripComments(raw));
    if (item.empty()) {
        address.clear();
        return true;
    }
    // An empty group ("undisclosed-recipients:;") names nobody.
    if (item.size() >= 2 && item.compare(item.size() - 2, 2, ":;") == 0) {
        address.clear();
        return true;
    }
    // Looks for the first '<' outside quotes, since a quoted display name may contain one itself.
    bool quoted = false;
    size_t open = std::string::npos;
    for (size_t i = 0; i < item.size(); ++i) {
        char c = item[i];
        if (quoted) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            open = i;
            break;
        }
    }
    if (quoted)
        return false;
    if (open != std::string::npos) {
        size_t close = item.find('>', open + 1);
        if (close == std::string::npos || !Trim(item.substr(close + 1)).empty())
            return false;
        address = Trim(item.substr(open + 1, close - open - 1));
    } else {
        address = item;
    }
    return PlainAddress(address);
}

// Takes what follows the last '@'. A result with anything but letters, digits, dots and hyphens,
// such as a bracketed literal, counts as no domain, and MessageId then turns to the host name.
std::string DomainOf(const std::string& address)
{
    size_t at = address.rfind('@');
    if (at == std::string::npos)
        return "";
    std::string domain = address.substr(at + 1);
    for (char c : domain)
        if (!std::isalnum((unsigned char)c) && c != '.' && c != '-')
            return "";
    return domain;
}

std::string MessageId(const SendSettings& settings, const std::string& sender)
{
    std::string domain = DomainOf(sender);
    if (domain.empty()) {
        domain = settings.hostName;
        for (char c : domain)
            if (!std::isalnum((unsigned char)c) && c != '.' && c != '-')
                domain.clear();
    }
    if (domain.empty())
        domain = "qor.invalid";
    return "<" + settings.unique + "@" + domain + ">";
}

void AddLine(std::string& out, const std::string& line)
{
    out += line;
    out += "\r\n";
}

// Empty text stays empty, so no blank line is made up for a message without a body.
void EndWithCrLf(std::string& out)
{
    if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0))
        out += "\r\n";
}

const char* Text(const char* p)
{
    return p ? p : "";
}

// Appends to the list, so To, Cc and Bcc can be gathered one after the other. Duplicates are kept,
// and after a failure the entries before the bad one are still in the list.
bool CollectRecipients(const std::string& list, std::vector<std::string>& out, std::string* bad)
{
    std::string item;
    if (SplitAddresses(list, out, &item))
        return true;
    if (bad)
        *bad = item;
    return false;
}

} // namespace

// ---- Lines ----

void AppendCrLf(std::string& out, const char* p, size_t n)
{
    // Brings every kind of line end to CRLF: a lone LF, CRLF and several CRs before an LF each
    // give one. Nothing is carried over between calls, so a CRLF split across two calls would
    // count as two line ends; pass the text whole.
    size_t i = 0;
    while (i < n) {
        size_t run = i;
        while (run < n && p[run] != '\r' && p[run] != '\n')
            ++run;
        out.append(p + i, run - i);
        i = run;
        if (i >= n)
            break;
        if (p[i] == '\n') {
            out += "\r\n";
            ++i;
            continue;
        }
        // The CRs have to be counted before it is clear what they mean: "\r\r\n" is one line end,
        // but "\r\rx" has two, one for each CR.
        size_t crs = i;
        while (crs < n && p[crs] == '\r')
            ++crs;
        if (crs < n && p[crs] == '\n') {
            out += "\r\n";
            i = crs + 1;
        } else {
            for (; i < crs; ++i)
                out += "\r\n";
        }
    }
}

// In SMTP a line holding a single dot ends the message, so a dot at a line start is doubled:
// ".a\n.b" becomes "..a\n..b". The lineStart flag carries the position across calls, which lets a
// message go through in pieces; it must be true before the first.
void AppendDotStuffed(std::string& out, const char* p, size_t n, bool& lineStart)
{
    size_t i = 0;
    while (i < n) {
        if (lineStart && p[i] == '.')
            out += '.';
        const void* lf = std::memchr(p + i, '\n', n - i);
        size_t end = lf ? (size_t)((const char*)lf - p) + 1 : n;
        out.append(p + i, end - i);
        lineStart = lf != nullptr;
        i = end;
    }
}

// Keeps a value from the caller on one header line, as a line break inside it would start a new
// field. The length does not change, because each such character becomes one blank.
std::string OneLine(const std::string& text)
{
    std::string line = text;
    for (char& c : line)
        if (c == '\r' || c == '\n' || c == '\0' || c == '\t')
            c = ' ';
    return line;
}

std::string Trim(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && (IsBlank(text[a]) || text[a] == '\r' || text[a] == '\n'))
        ++a;
    while (b > a && (IsBlank(text[b - 1]) || text[b - 1] == '\r' || text[b - 1] == '\n'))
        --b;
    return text.substr(a, b - a);
}

// A field name is one or more printable ASCII characters without blanks before the first colon.
// "Subject: x" passes; ": x", a folded line starting with a blank, and "see here: x" do not.
bool IsFieldLine(const std::string& line)
{
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = (unsigned char)line[i];
        if (c < 33 || c > 126)
            return false;
    }
    return true;
}

// Call it once per line, from the first line on and without the line end, since the answer depends
// on the lines before. Once the header has ended, further lines are Body. MissingSeparator means
// that the given line itself already belongs to the body.
HeaderEnd::Kind HeaderEnd::Next(const std::string& line)
{
    if (!inHeader_)
        return Body;
    if (line.empty()) {
        inHeader_ = false;
        return Separator;
    }
    if (IsFieldLine(line)) {
        seenField_ = true;
        return Header;
    }
    // The postmark an mbox leaves before the first field ("From user date").
    if (!seenField_ && !seenPostmark_ && line.compare(0, 5, "From ") == 0) {
        seenPostmark_ = true;
        return Header;
    }
    // A line that starts with a blank continues a field, so it counts as header only after one has
    // been seen. Callers rely on this when they append to their last entry.
    if (seenField_ && IsBlank(line[0]))
        return Header;
    inHeader_ = false;
    return MissingSeparator;
}

// ---- Header fields ----

std::vector<Field> ParseHeader(const std::string& header)
{
    std::vector<Field> fields;
    HeaderEnd end;
    for (const std::string& line : Lines(header)) {
        if (end.Next(line) != HeaderEnd::Header)
            break;
        if (IsBlank(line[0])) {
            // The leading blank of the continuation stays and separates the joined parts. The list
            // can't be empty here, because Next accepts a continuation only after a field.
            fields.back().value += line;
            continue;
        }
        size_t colon = line.find(':');
        Field f;
        f.name = line.substr(0, colon);
        f.value = line.substr(colon + 1);
        fields.push_back(f);
    }
    for (Field& f : fields)
        f.value = Trim(f.value);
    return fields;
}

// Gives the first of several fields with the same name, or null. The pointer leads into the vector
// and is valid only as long as that is left unchanged.
const Field* FindField(const std::vector<Field>& fields, const char* name)
{
    for (const Field& f : fields)
        if (EqualNoCase(f.name, name))
            return &f;
    return nullptr;
}

std::vector<std::string> FieldValues(const std::vector<Field>& fields, const char* name)
{
    std::vector<std::string> values;
    for (const Field& f : fields)
        if (EqualNoCase(f.name, name))
            values.push_back(f.value);
    return values;
}

// Blanks are held in pendingSpace until it is known what follows them: "=?utf-8?Q?a?=
// =?utf-8?Q?b?=" gives "ab", but "=?utf-8?Q?a?= b" gives "a b". A word that can't be decoded is
// copied as plain text.
std::string DecodeWords(const std::string& text)
{
    std::string out;
    std::string pendingSpace;
    bool afterWord = false;
    size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            size_t j = i;
            while (j < text.size() && IsBlank(text[j]))
                ++j;
            pendingSpace = text.substr(i, j - i);
            i = j;
            continue;
        }
        std::string decoded;
        size_t end;
        if (text[i] == '=' && EncodedWord(text, i, decoded, &end)) {
            // Blanks between two encoded words belong to neither.
            if (!afterWord)
                out += pendingSpace;
            pendingSpace.clear();
            out += decoded;
            afterWord = true;
            i = end;
            continue;
        }
        out += pendingSpace;
        pendingSpace.clear();
        size_t j = i;
        // Stops before a later "=?", so an encoded word written directly against plain text is
        // still tried. At the start of the run the same characters are let through: they were
        // tried above and failed, and stopping there would keep the loop in place.
        while (j < text.size() && !IsBlank(text[j]) && !(j > i && text[j] == '=' && j + 1 < text.size() && text[j + 1] == '?'))
            ++j;
        if (j == i)
            ++j;
        out.append(text, i, j - i);
        afterWord = false;
        i = j;
    }
    out += pendingSpace;
    return out;
}

// ---- Dates ----

bool ParseDate(const std::string& text, int64_t* utcSeconds)
{
    // Accepts "26 Dec 2023 13:37:00 +0100" or the asctime order, each with or without a day name,
    // which is not checked against the date. Without a zone the time counts as UTC, and tokens
    // after the zone are ignored.
    std::vector<std::string> t = DateTokens(text);
    size_t k = 0;
    if (k < t.size() && IsDayName(t[k]))
        ++k;
    int day = 0, month = 0, year = 0, h = 0, m = 0, s = 0, east = 0;
    std::string yearToken;
    if (k < t.size() && MonthOf(t[k])) {
        // asctime: "Dec 26 13:37:00 2023 [zone]"
        month = MonthOf(t[k++]);
        if (k + 3 > t.size() || !Number(t[k], 2, &day) || !ParseTime(t[k + 1], &h, &m, &s))
            return false;
        yearToken = t[k + 2];
        k += 3;
    } else {
        if (k + 4 > t.size() || !Number(t[k], 2, &day) || !(month = MonthOf(t[k + 1]))
            || !ParseTime(t[k + 3], &h, &m, &s))
            return false;
        yearToken = t[k + 2];
        k += 4;
    }
    if (!Number(yearToken, 4, &year))
        return false;
    if (k < t.size() && !ParseZone(t[k], &east))
        return false;
    // Short years are completed by size: "23" gives 2023, "99" gives 1999, and three digits count
    // from 1900, so "103" gives 2003.
    if (year < 50 && yearToken.size() <= 2)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    // The calendar starts at 1601 because the result counts seconds from there. Second 60 is let
    // through for leap seconds and becomes 59 below, which keeps it in its own minute.
    if (year < 1601 || year > 9999 || day < 1 || day > DaysInMonth(year, month) || h > 23 || m > 59 || s > 60)
        return false;
    if (s == 60)
        s = 59;
    // An offset east of UTC is ahead of it and is therefore subtracted. 26 Dec 2023 13:37:00 +0100
    // is day 19717, hence 1703548800 + 49020 - 3600 + 11644473600 = 13348067820, which is 12:37
    // UTC.
    int64_t days = DaysFromCivil(year, (unsigned)month, (unsigned)day);
    *utcSeconds = days * 86400 + h * 3600 + m * 60 + s - (int64_t)east * 60 + kEpoch1601;
    // Early on the first day of 1601 a zone east of UTC can push the result below zero, before the
    // epoch; such a date is refused.
    return *utcSeconds >= 0;
}

std::string ListingDate(const SYSTEMTIME& local)
{
    // The remainders hold each part to two digits, so the text is 17 characters long whatever the
    // fields contain; 2023 shows as 23.
    char text[32];
    std::snprintf(text, sizeof text, "%02u/%02u/%02u %02u:%02u:%02u", local.wMonth % 100u, local.wDay % 100u,
                  local.wYear % 100u, local.wHour % 100u, local.wMinute % 100u, local.wSecond % 100u);
    return text;
}

std::string MailDate(const SYSTEMTIME& local, int eastMinutes)
{
    int64_t days = DaysFromCivil(local.wYear, local.wMonth, local.wDay);
    // The remainder of a day before 1970 is negative, and adding 11, which is 4 + 7, lifts it
    // above zero. Day 19717 leaves 5, and 16 % 7 = 2 is Tuesday.
    int weekday = (int)(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    int month = local.wMonth >= 1 && local.wMonth <= 12 ? local.wMonth - 1 : 0;
    // The sign is printed on its own, since dividing a signed offset would lose it below one hour:
    // -30 has to come out as "-0030".
    int zone = eastMinutes < 0 ? -eastMinutes : eastMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u %c%02d%02d", kDayNames[weekday], local.wDay,
                  kMonthNames[month], local.wYear, local.wHour, local.wMinute, local.wSecond,
                  eastMinutes < 0 ? '-' : '+', zone / 60 % 100, zone % 60);
    return text;
}

// ---- Addresses ----

bool PlainAddress(const std::string& address)
{
    // Refuses what would end or split an address inside a command or a list: blanks, control
    // characters, angle brackets, commas, parentheses and quotes. An '@' is not required, so a
    // bare local name passes.
    if (address.empty())
        return false;
    for (char ch : address) {
        unsigned char c = (unsigned char)ch;
        if (c <= 32 || c == 127 || c == '<' || c == '>' || c == ',' || c == '(' || c == ')' || c == '"')
            return false;
    }
    return true;
}

// Unlike ItemAddress, this extracts without judging: the result may be empty or malformed, and the
// composing functions test it with PlainAddress afterwards.
std::string AddressOf(const std::string& text)
{
    size_t open = text.find('<');
    size_t close = open == std::string::npos ? std::string::npos : text.find('>', open);
    if (close != std::string::npos)
        return Trim(text.substr(open + 1, close - open - 1));
    return Trim(StripComments(text));
}

// Cuts a list at commas that stand outside quotes, comments and angle brackets, and at line breaks
// wherever they stand. '"Sales, East" <x>, y' gives x and y. Empty entries are skipped, so an
// empty list succeeds and adds nothing.
bool SplitAddresses(const std::string& list, std::vector<std::string>& out, std::string* bad)
{
    std::string item;
    bool quoted = false;
    int comment = 0, angle = 0;
    // Ends the current entry and resets the scanner, so that an open quote or bracket can't reach
    // into the next one. On failure the entry is reported as it was written.
    auto finish = [&]() {
        std::string address;
        if (!ItemAddress(item, address)) {
            if (bad)
                *bad = Trim(item);
            return false;
        }
        if (!address.empty())
            out.push_back(address);
        item.clear();
        quoted = false;
        comment = angle = 0;
        return true;
    };
    for (size_t i = 0; i < list.size(); ++i) {
        char c = list[i];
        if (c == '\r' || c == '\n') {
            if (!finish())
                return false;
            continue;
        }
        if (quoted) {
            // Takes an escaped character along with its backslash so that an escaped quote doesn't
            // end the string. A line break is left out of this, as it has to end the entry even
            // after a backslash.
            if (c == '\\' && i + 1 < list.size() && list[i + 1] != '\r' && list[i + 1] != '\n') {
                item += c;
                c = list[++i];
            } else if (c == '"') {
                quoted = false;
            }
        } else if (comment > 0) {
            if (c == '(')
                ++comment;
            else if (c == ')')
                --comment;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++comment;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (c == ',' && angle == 0) {
            if (!finish())
                return false;
            continue;
        }
        item += c;
    }
    // No separator follows the last entry, so it is finished here.
    return finish();
}

// ---- The listing line ----

std::string ListingLine(const std::string& header, uint32_t size, LocalTimeProc toLocal)
{
    // Makes one line of five columns with tabs between them: status, From, date, size and Subject.
    std::vector<Field> fields = ParseHeader(header);
    auto value = [&](const char* name, size_t limit) {
        const Field* f = FindField(fields, name);
        // OneLine runs after decoding, because a tab in the value would add a column. The second
        // Trim below removes a blank that the cut may leave at the end.
        std::string v = f ? Trim(OneLine(DecodeWords(f->value))) : "";
        if (v.size() > limit)
            v = Trim(v.substr(0, limit));
        return v.empty() ? std::string(kNone) : v;
    };
    std::string status = "N";
    if (const Field* f = FindField(fields, "Status")) {
        // R is tested first, so "RO" shows as R; O alone shows as U, and anything else stays N.
        if (f->value.find('R') != std::string::npos)
            status = "R";
        else if (f->value.find('O') != std::string::npos)
            status = "U";
    }
    std::string date = kNone;
    int64_t utc;
    bool dated = false;
    if (const Field* f = FindField(fields, "Date"))
        dated = ParseDate(f->value, &utc);
    if (!dated) {
        // The newest relay's stamp stands in for a missing or broken Date.
        if (const Field* f = FindField(fields, "Received")) {
            size_t semi = f->value.rfind(';');
            if (semi != std::string::npos)
                dated = ParseDate(f->value.substr(semi + 1), &utc);
        }
    }
    SYSTEMTIME local;
    // Without a usable date, a conversion function or a successful conversion, the column keeps
    // its placeholder, so the number of columns does not change.
    if (dated && toLocal && toLocal(utc, &local))
        date = ListingDate(local);
    std::string line = status + "\t" + value("From", kSenderField) + "\t" + date + "\t" + std::to_string(size) + "\t"
                       + value("Subject", kSubjectField);
    return line;
}

// ---- Outgoing mail ----

std::string BaseName(const std::string& path)
{
    // The colon counts as a separator as well, so a drive-relative "C:a.txt" gives "a.txt".
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Fills out from the caller's record in a fixed order: addresses, attachment names, header, body,
// attachment contents. The result may be used only after ComposeOk, because an early return leaves
// it partly filled. For a bad address or an unreadable file, bad receives the text concerned.
ComposeResult ComposeRecord(const MAILMSG& msg, const SendSettings& settings, ReadFileProc readFile, Outgoing& out,
                            std::string* bad)
{
    out = Outgoing();
    const std::string configured = Trim(settings.returnAddress);
    if (!configured.empty() && !PlainAddress(configured)) {
        if (bad)
            *bad = configured;
        return ComposeBadAddress;
    }
    std::string from = Trim(OneLine(Text(msg.from)));
    if (from.empty())
        from = configured;
    // The configured address wins as the sender given for transport, while the From line still
    // shows what the caller wrote. Without a configured one, the sender is taken from that From
    // text.
    out.sender = configured.empty() ? AddressOf(from) : configured;
    if (out.sender.empty())
        return ComposeNoSender;
    if (!PlainAddress(out.sender)) {
        if (bad)
            *bad = out.sender;
        return ComposeBadAddress;
    }
    if (!CollectRecipients(Text(msg.to), out.recipients, bad) || !CollectRecipients(Text(msg.cc), out.recipients, bad)
        || !CollectRecipients(Text(msg.bcc), out.recipients, bad))
        return ComposeBadAddress;
    if (out.recipients.empty())
        return ComposeNoRecipient;

    struct Attached {
        std::string title;
        std::vector<std::string> parts;
    };
    std::vector<Attached> files;
    if (msg.attachCount > 0 && msg.attachments) {
        SIZE_T bytes = GlobalSize(msg.attachments);
        int count = msg.attachCount;
        // The count comes from the caller, so it is limited to the entries that fit in the memory
        // block; reading beyond that would leave the block.
        if ((SIZE_T)count * sizeof(ATTACHENTRY) > bytes)
            count = (int)(bytes / sizeof(ATTACHENTRY));
        const ATTACHENTRY* entries = (const ATTACHENTRY*)GlobalLock(msg.attachments);
        if (!entries)
            return ComposeNoMemory;
        for (int i = 0; i < count; ++i) {
            // Paths and titles are copied while the block is locked, so nothing below depends on
            // it after GlobalUnlock. An entry without a path is passed over and gets neither a
            // header line nor a block in the text.
            Attached a;
            // The news reader names several part files, one per line.
            for (const std::string& part : Lines(Text(entries[i].path)))
                if (!Trim(part).empty())
                    a.parts.push_back(Trim(part));
            if (a.parts.empty())
                continue;
            a.title = BaseName(Trim(OneLine(Text(entries[i].title))));
            if (a.title.empty())
                a.title = BaseName(a.parts[0]);
            files.push_back(a);
        }
        GlobalUnlock(msg.attachments);
    }

    std::string& t = out.text;
    if (!from.empty())
        AddLine(t, "From: " + from);
    std::string subject = Trim(OneLine(Text(msg.subject)));
    if (!subject.empty())
        AddLine(t, "Subject: " + subject);
    // To is written even when it is empty, unlike the optional fields around it. A message may
    // have its recipients in Cc or Bcc alone.
    AddLine(t, "To: " + Trim(OneLine(Text(msg.to))));
    std::string cc = Trim(OneLine(Text(msg.cc)));
    if (!cc.empty())
        AddLine(t, "Cc: " + cc);
    std::string bcc = Trim(OneLine(Text(msg.bcc)));
    // The Bcc recipients are already in out.recipients, so leaving the line out hides them from
    // readers without dropping their copies.
    if (settings.keepBcc && !bcc.empty())
        AddLine(t, "Bcc: " + bcc);
    std::string replyTo = Trim(OneLine(Text(msg.replyTo)));
    if (!replyTo.empty())
        AddLine(t, "Reply-To: " + replyTo);
    if (msg.receipt && !configured.empty())
        AddLine(t, "Return-Receipt-To: " + configured);
    std::string request = Trim(OneLine(Text(msg.replyRequest)));
    if (!request.empty())
        AddLine(t, "X-Reply-Requested: " + request);
    // These lines stand in the same order as the attachment blocks after the body, because both
    // loops run over files.
    for (const Attached& a : files)
        AddLine(t, "X-Varo-Attachment: " + a.title);
    AddLine(t, kMailer);
    AddLine(t, "Date: " + MailDate(settings.now, settings.eastMinutes));
    AddLine(t, "Message-ID: " + MessageId(settings, out.sender));
    t += "\r\n";

    if (msg.body) {
        SIZE_T size = GlobalSize(msg.body);
        const char* body = (const char*)GlobalLock(msg.body);
        if (!body)
            return ComposeNoMemory;
        // The body ends at whichever comes first: the stated length, the end of the memory block
        // or a NUL. A block may be larger than its text, so its size alone would bring in stray
        // bytes.
        size_t length = msg.totalLength < size ? msg.totalLength : size;
        const void* nul = std::memchr(body, '\0', length);
        if (nul)
            length = (size_t)((const char*)nul - body);
        size_t start = t.size();
        AppendCrLf(t, body, length);
        GlobalUnlock(msg.body);
        if (t.size() > start)
            EndWithCrLf(t);
    }
    for (const Attached& a : files) {
        t += "\r\n";
        AddLine(t, kBeginMarker);
        // The parts of one attachment are joined with nothing added between them and share one
        // pair of markers. They go through AppendCrLf and are therefore treated as text, with line
        // ends brought to CRLF.
        for (const std::string& part : a.parts) {
            std::string bytes;
            if (!readFile || !readFile(part, bytes)) {
                if (bad)
                    *bad = part;
                return ComposeReadFailed;
            }
            AppendCrLf(t, bytes.data(), bytes.size());
        }
        t += "\r\n";
        AddLine(t, kEndMarker);
    }
    return ComposeOk;
}

// Prepares a message that already carries its header. The recipients come from that header, its
// fields keep their order and folding, and just a missing Date or Message-ID is added. As in
// ComposeRecord, out counts only after ComposeOk.
ComposeResult ComposeStored(const std::string& stored, const SendSettings& settings, Outgoing& out, std::string* bad)
{
    out = Outgoing();
    const std::string configured = Trim(settings.returnAddress);
    if (!configured.empty() && !PlainAddress(configured)) {
        if (bad)
            *bad = configured;
        return ComposeBadAddress;
    }
    // The header lines as they stand, each field with its continuations.
    struct Raw {
        std::string name;
        std::vector<std::string> lines;
    };
    std::vector<Raw> header;
    HeaderEnd end;
    size_t at = 0;
    bool missingSeparator = false;
    while (at < stored.size()) {
        size_t lf = stored.find('\n', at);
        size_t next = lf == std::string::npos ? stored.size() : lf + 1;
        size_t cut = lf == std::string::npos ? stored.size() : lf;
        while (cut > at && stored[cut - 1] == '\r')
            --cut;
        std::string line = stored.substr(at, cut - at);
        HeaderEnd::Kind kind = end.Next(line);
        if (kind == HeaderEnd::Separator) {
            at = next;
            break;
        }
        // Position at stays on this line, which therefore becomes the first line of the body; the
        // blank line written after the header supplies the separator. For a real separator, at
        // moves past it.
        if (kind == HeaderEnd::MissingSeparator) {
            missingSeparator = true;
            break;
        }
        if (IsBlank(line[0])) {
            header.back().lines.push_back(line);
        } else {
            Raw r;
            r.name = line.substr(0, line.find(':'));
            r.lines.push_back(line);
            header.push_back(r);
        }
        at = next;
    }
    (void)missingSeparator;
    // Gathers from all fields of the given name, since a header may repeat one. The calls below
    // fix the order as To, Cc, Bcc, whatever order the header has.
    auto addresses = [&](const char* name) -> bool {
        for (const Raw& r : header) {
            if (!EqualNoCase(r.name, name))
                continue;
            std::string list = r.lines[0].substr(r.name.size() + 1);
            for (size_t i = 1; i < r.lines.size(); ++i)
                list += "\n" + r.lines[i];
            if (!CollectRecipients(list, out.recipients, bad))
                return false;
        }
        return true;
    };
    if (!addresses("To") || !addresses("Cc") || !addresses("Bcc"))
        return ComposeBadAddress;
    if (out.recipients.empty())
        return ComposeNoRecipient;
    std::string fromValue;
    bool hasDate = false, hasId = false;
    for (const Raw& r : header) {
        // The first From with text on its opening line counts; r.name.size() + 1 steps over the
        // name and its colon.
        if (EqualNoCase(r.name, "From") && fromValue.empty())
            fromValue = Trim(OneLine(r.lines[0].substr(r.name.size() + 1)));
        hasDate = hasDate || EqualNoCase(r.name, "Date");
        hasId = hasId || EqualNoCase(r.name, "Message-ID");
    }
    out.sender = configured.empty() ? AddressOf(fromValue) : configured;
    if (out.sender.empty())
        return ComposeNoSender;
    if (!PlainAddress(out.sender)) {
        if (bad)
            *bad = out.sender;
        return ComposeBadAddress;
    }
    std::string& t = out.text;
    for (const Raw& r : header) {
        // Skipping the entry drops its continuation lines too, as they are stored with it. Its
        // recipients were gathered above and still get the message.
        if (!settings.keepBcc && EqualNoCase(r.name, "Bcc"))
            continue;
        for (std::string line : r.lines) {
            // A NUL or a lone CR from the file would end the line early.
            for (char& c : line)
                if (c == '\0' || c == '\r')
                    c = ' ';
            AddLine(t, line);
        }
    }
    // A Date or Message-ID already in the header is kept, so a message that is sent again keeps
    // its time and identity.
    if (!hasDate)
        AddLine(t, "Date: " + MailDate(settings.now, settings.eastMinutes));
    if (!hasId)
        AddLine(t, "Message-ID: " + MessageId(settings, out.sender));
    t += "\r\n";
    size_t start = t.size();
    // What remains from at onward is the body. If nothing remains, the text ends with the blank
    // line after the header.
    AppendCrLf(t, stored.data() + at, stored.size() - at);
    if (t.size() > start)
        EndWithCrLf(t);
    return ComposeOk;
}

} // namespace mail
