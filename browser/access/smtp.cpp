// Mail sending over SMTP, and the "mailto" protocol.
// Before windows.h: it brings in winsock2.h.
#include "ws11.h"
#include "smtp.h"
#include "mailres.h"
#include "net.h"
#include "services.h"
#include "funnel.h"
#include "profile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

MailHooks g_hooks;

LPCSTR settingsFile()
{
    return Shell_settingsFile();
}

std::string loadText(UINT id, LPCSTR fallback) { return Shell_loadString(id, fallback); }

std::string setting(LPCSTR section, LPCSTR key, int length)
{
    char value[MAIL_ADDRESS_LENGTH + 1];
    if (length > MAIL_ADDRESS_LENGTH)
        length = MAIL_ADDRESS_LENGTH;
    Profile_getString(section, key, "", value, (DWORD)length + 1, settingsFile());
    return value;
}

// A field that goes into a command or a header line: a line break in it
// would start a command or header of its own, so it becomes a blank.
std::string oneLine(LPCSTR text)
{
    std::string line = text ? text : "";
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

// The body as it goes on the wire: every line ends CR LF (a lone CR or LF
// ends one too) and a line that begins with '.' gets a second one.
std::string wireBody(const std::string& body, size_t* length)
{
    std::string lines;
    lines.reserve(body.size() + body.size() / 32 + 2);
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\r') {
            if (i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            lines += "\r\n";
        } else if (c == '\n') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    *length = lines.size();
    std::string wire;
    wire.reserve(lines.size() + 16);
    bool lineStart = true;
    for (char c : lines) {
        if (lineStart && c == '.')
            wire += '.';
        wire += c;
        lineStart = c == '\n';
    }
    return wire;
}

void setError(char* errorText, const std::string& text)
{
    if (errorText)
        std::snprintf(errorText, SMTP_ERROR_LENGTH + 1, "%s", text.c_str());
}

std::string format(const std::string& pattern, const std::string& value)
{
    char text[512];
    std::snprintf(text, sizeof text, pattern.c_str(), value.c_str());
    return text;
}

// Writes every byte of the text: the last write's result, 0 or less on failure.
int Smtp_sendAll(SOCKET s, const std::string& text)
{
    size_t sent = 0;
    int result = 1;
    while (sent < text.size()) {
        result = ws11_send(s, text.data() + sent, (int)(text.size() - sent), 0);
        if (result <= 0)
            return result;
        sent += (size_t)result;
    }
    return result;
}

// One reply line up to and including its line feed, kept to 255 bytes (the
// rest of a longer line is read and dropped, so the next read starts a new
// line). The length kept, or -1 when the connection ended first (the text
// read so far is in the buffer).
int Smtp_readLine(SOCKET s, char* buffer)
{
    int kept = 0;
    buffer[0] = '\0';
    for (;;) {
        char c;
        if (ws11_recv(s, &c, 1, 0) != 1)
            return -1;
        if (kept < SMTP_LINE_SIZE - 1) {
            buffer[kept++] = c;
            buffer[kept] = '\0';
        }
        if (c == '\n')
            return kept;
    }
}

std::string withoutLineEnd(const char* line)
{
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Reads a reply (continuation lines have '-' after the number); true when
// its final number is of the wanted class. Otherwise the error text is the
// template with the last line, and the socket is closed.
bool Smtp_expectReply(SOCKET s, int wantedClass, const std::string& pattern, char* errorText)
{
    char line[SMTP_LINE_SIZE];
    int code = 0;
    char mark = '-';
    while (mark == '-') {
        if (Smtp_readLine(s, line) < 0) {
            code = 0;
            break;
        }
        if (std::sscanf(line, "%d%c", &code, &mark) != 2) {
            code = 0;
            break;
        }
    }
    if (code >= wantedClass * 100 && code < wantedClass * 100 + 100)
        return true;
    setError(errorText, format(pattern, withoutLineEnd(line)));
    ws11_closesocket(s);
    return false;
}

bool command(SOCKET s, const std::string& text, int wantedClass, const std::string& pattern, char* errorText)
{
    if (Smtp_sendAll(s, text) <= 0) {
        setError(errorText, format(pattern, ""));
        ws11_closesocket(s);
        return false;
    }
    return Smtp_expectReply(s, wantedClass, pattern, errorText);
}

std::string trimmed(const std::string& text)
{
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

} // namespace

void Mail_setHooks(const MailHooks* hooks)
{
    g_hooks = hooks ? *hooks : MailHooks{};
}

std::string Smtp_date(const SYSTEMTIME& local, int offsetMinutes)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u %c%02d%02d", days[local.wDayOfWeek % 7],
                  local.wDay, months[(local.wMonth + 11) % 12], local.wYear, local.wHour, local.wMinute,
                  local.wSecond, offsetMinutes < 0 ? '-' : '+', offset / 60 % 100, offset % 60);
    return text;
}

std::string Smtp_dateNow()
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    TIME_ZONE_INFORMATION zone;
    DWORD which = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias;
    if (which == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (which == TIME_ZONE_ID_STANDARD)
        bias += zone.StandardBias;
    else if (which == TIME_ZONE_ID_INVALID)
        bias = 0;
    return Smtp_date(local, (int)-bias);
}

int16_t Smtp_sendMessage(LPCSTR localHost, LPCSTR sender, LPCSTR recipient, LPCSTR subject, LPCSTR body,
                         LPCSTR copyTo, LPCSTR contentType, LPCSTR references, char* errorText)
{
    std::string pattern =
        loadText(IDS_SMTP_SERVER_ERROR, "An error occurred while talking to the Mail server: \"%s\"");
    std::string server = setting("Services", "SMTP_Server", SMTP_SERVER_LENGTH);
    if (server.empty()) {
        setError(errorText, loadText(IDS_SMTP_NO_SERVER, "You must have an SMTP Server defined in the "
                                                          "Configuration dialog in order to send mail."));
        return -1;
    }
    hostent* entry = Net_lookupHost(server.c_str());
    if (!entry) {
        setError(errorText,
                 format(loadText(IDS_SMTP_LOOKUP, "Unable to look up SMTP Server \"%s\" in order to send mail."),
                        server));
        return -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(SMTP_PORT);
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], 4);
    SOCKET s = ws11_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET || ws11_connect(s, (const sockaddr*)&address, sizeof address) != 0) {
        setError(errorText, loadText(IDS_SMTP_CONNECT, "Unable to connect to SMTP Server."));
        if (s != INVALID_SOCKET)
            ws11_closesocket(s);
        return -1;
    }

    std::string host = oneLine(localHost);
    std::string from = oneLine(sender);
    if (from.find('@') == std::string::npos)
        from += "@" + host;
    std::string to = oneLine(recipient);
    std::string copy = oneLine(copyTo);

    if (!Smtp_expectReply(s, 2, pattern, errorText) || !command(s, "HELO " + host + "\r\n", 2, pattern, errorText) ||
        !command(s, "MAIL FROM: " + from + "\r\n", 2, pattern, errorText) ||
        !command(s, "RCPT TO: " + to + "\r\n", 2, pattern, errorText))
        return -1;
    if (!copy.empty() && !command(s, "RCPT TO: " + copy + "\r\n", 2, pattern, errorText))
        return -1;
    // A refusal here must not let the message go out as commands.
    if (!command(s, "DATA\r\n", 3, pattern, errorText))
        return -1;

    size_t length = 0;
    std::string wire = wireBody(body ? body : "", &length);
    std::string message = "Date: " + Smtp_dateNow() + "\r\nFrom: " + from + "\r\nTo: " + to +
                          "\r\nSubject: " + oneLine(subject) + "\r\n";
    if (references && *references)
        message += "References: " + oneLine(references) + "\r\n";
    if (contentType && *contentType)
        message += "Content-type: " + oneLine(contentType) + "\r\n";
    if (body)
        message += "Content-length: " + std::to_string(length) + "\r\n";
    char mailer[80];
    std::snprintf(mailer, sizeof mailer, "X-Mailer: QOR Vindel (16-bit) version %d.%02d.%02d.%02d", 3, 10, 6, 7);
    message += mailer;
    message += "\r\n\r\n\r\n";
    message += wire;
    message += "\r\n.\r\n";
    if (!command(s, message, 2, pattern, errorText))
        return -1;

    // The server has taken the message: a refused QUIT does not unsend it.
    if (Smtp_sendAll(s, "QUIT\r\n") > 0) {
        char line[SMTP_LINE_SIZE];
        Smtp_readLine(s, line);
    }
    ws11_closesocket(s);
    return 0;
}

std::string Mailto_recipient(LPCSTR text)
{
    std::string recipient = text ? text : "";
    if (recipient.size() < 2 || recipient.find(' ', 1) == std::string::npos)
        return recipient;
    // "Any Name <a@b>" and "<a@b> Any Name".
    size_t open = recipient.find('<');
    if (open != std::string::npos) {
        size_t close = recipient.find('>', open + 1);
        if (close != std::string::npos)
            return trimmed(recipient.substr(open + 1, close - open - 1));
    }
    // "(Any Name) a@b" and "a@b (Any Name)".
    open = recipient.find('(');
    if (open == 0) {
        size_t close = recipient.find(')');
        if (close != std::string::npos)
            return trimmed(recipient.substr(close + 1));
    } else if (open != std::string::npos) {
        return trimmed(recipient.substr(0, open));
    }
    // Otherwise the first word that holds an at-sign.
    size_t start = 0;
    while (start < recipient.size()) {
        size_t end = recipient.find(' ', start);
        if (end == std::string::npos)
            end = recipient.size();
        std::string word = recipient.substr(start, end - start);
        if (word.find('@') != std::string::npos)
            return word;
        start = end + 1;
    }
    return trimmed(recipient);
}

int16_t Mailto_load(LPCSTR physical, ParentAnchor*, FormatAtom*, Stream*, int16_t, LPCSTR)
{
    const char* colon = physical ? std::strchr(physical, ':') : nullptr;
    if (!colon)
        return MAIL_BAD_ADDRESS;
    std::string recipient = Mailto_recipient(colon + 1);

    LPCSTR data = nullptr;
    LPCSTR contentType = nullptr;
    if (!g_hooks.pendingForm || !g_hooks.pendingForm(&data, &contentType) || !data || !*data) {
        if (g_hooks.openCompose)
            g_hooks.openCompose(Smtp_sendMessage, recipient.c_str());
        return ACCESS_HANDLED;
    }

    std::string sender = setting("Main", "E-mail", MAIL_ADDRESS_LENGTH);
    if (sender.empty()) {
        Funnel_MessageBox(nullptr, "Could not find email address, submission failed.", "Mailer Error",
                          MB_OK | MB_ICONSTOP);
        return MAIL_FORM_REFUSED;
    }
    // The page chose the recipient; the mail goes out in the user's name, so
    // the user says whether it may go (Enter says No).
    char question[MAIL_ADDRESS_LENGTH * 2 + 128];
    std::snprintf(question, sizeof question, "This form will be mailed to %s from your address %s.  Send it?",
                  recipient.c_str(), sender.c_str());
    if (Funnel_MessageBox(nullptr, question, "Mail Form", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        Status_setText("The form was not sent.");
        return ACCESS_HANDLED;
    }
    char host[129] = "";
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        std::snprintf(host, sizeof host, "%s", Net_localHostName());
    char errorText[SMTP_ERROR_LENGTH + 1] = "";
    if (Smtp_sendMessage(host, sender.c_str(), recipient.c_str(), "Form posted from QOR Vindel", data, "",
                         contentType, "", errorText) < 0) {
        Funnel_MessageBox(nullptr, errorText, "Posting Error", MB_OK | MB_ICONSTOP);
    } else {
        Status_setText(("Submitted form to " + recipient + ".").c_str());
    }
    return ACCESS_HANDLED;
}
