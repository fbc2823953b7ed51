// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "smtp.h"
#include "net.h"
#include "services.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

// The hooks below are plain functions without a context argument, so what they record, and what
// they hand out, lives in globals that SetUp resets for each test.
std::string g_settings;
std::vector<std::string> g_status;
std::string g_formData, g_formType;
bool g_formPending;
struct Compose {
    ComposeSender sender;
    std::string recipient;
};
std::vector<Compose> g_composed;

void recordStatus(LPCSTR text) { g_status.push_back(text ? text : ""); }
HWND desktop() { return GetDesktopWindow(); }
// The recipient becomes a std::string here, so it must not be null; an empty one is fine.
void openCompose(ComposeSender sender, LPCSTR recipient) { g_composed.push_back({sender, recipient}); }
// Hands out pointers into the globals, which stay valid while the strings are unchanged. Without a
// pending form it returns 0 and leaves both outputs untouched.
int pendingForm(LPCSTR* data, LPCSTR* contentType)
{
    if (!g_formPending)
        return 0;
    *data = g_formData.c_str();
    *contentType = g_formType.c_str();
    return 1;
}

// Ends with an opening quote: the tests append the server's line and the closing quote.
const char kServerError[] = "An error occurred while talking to the Mail server: \"";
const char kMailer[] = "X-Mailer: QOR Vindel (16-bit) version 3.10.06.07\r\n";

std::string serverFile(const std::string& name)
{
    return qortest::WinPath(qortest::Env("QOR_TEST_SERVERS")) + "\\" + name;
}
// Today as a Date field begins, "Sat, 26 Dec 2026".
std::string Today()
{
    std::time_t now = std::time(nullptr);
    char text[32];
    // This gives 16 characters, the length that received() compares. The default C locale supplies
    // the English names.
    std::strftime(text, sizeof text, "%a, %d %b %Y", std::localtime(&now));
    return text;
}

// A message as aiosmtpd recorded it: envelope lines, an empty line, the data.
// Its first header is the Date field of today in the standard form: it is
// checked and shown as "Date: (today)".
std::string mailFile(const std::string& recipient) { return serverFile("smtp_aiosmtpd\\mail\\" + recipient); }
std::string received(const std::string& recipient)
{
    // The day is taken before the read and again at the comparison, so a midnight between the two
    // does no harm.
    std::string before = Today();
    std::string message = qortest::ReadFile(mailFile(recipient));
    // The first empty line ends the envelope, and the next line end closes the first header. If
    // either is missing, the text is returned as it is.
    size_t start = message.find("\r\n\r\n");
    size_t end = start == std::string::npos ? start : message.find("\r\n", start + 4);
    if (end == std::string::npos)
        return message;
    std::string field = message.substr(start + 4, end - start - 4);
    static const std::regex form("Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                 "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                                 "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4}");
    // The pattern comes first: it ensures that the field is long enough for compare, which throws
    // when it starts past the end. Offset 6 skips "Date: ". A field that fails stays in the
    // message, so the caller's comparison fails and prints it.
    if (!std::regex_match(field, form) || (field.compare(6, 16, before) != 0 && field.compare(6, 16, Today()) != 0))
        return message;
    return message.replace(start + 4, end - start - 4, "Date: (today)");
}
// How many messages the server has taken for this first recipient.
int deliveries(const std::string& recipient)
{
    std::string log = qortest::ReadFile(serverFile("smtp_aiosmtpd\\deliveries"));
    int n = 0;
    for (size_t at = log.find(recipient + "\n"); at != std::string::npos; at = log.find(recipient + "\n", at + 1))
        n += at == 0 || log[at - 1] == '\n';
    return n;
}
// Every byte smtpcases.py read in the session whose HELO named `helo`.
std::string logFile(const std::string& helo) { return serverFile("smtp_cases\\" + helo + ".log"); }
std::string transcript(const std::string& helo) { return qortest::ReadFile(logFile(helo)); }
// What an earlier run left must not pass for this run's mail.
void forget(const std::string& path) { DeleteFileA(path.c_str()); }

class Smtp : public testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        // Each successful startup needs the matching cleanup in TearDown. If this assertion fails,
        // the test body does not run.
        ASSERT_EQ(ws11_WSAStartup(MAKEWORD(1, 1), &data), 0);
        // The compose window, the forms and the status bar are the program's.
        hooks = Engine_wiring();
        // The other hooks keep the engine's own wiring, so the mail code talks to the test servers
        // over real sockets.
        hooks.mail.openCompose = openCompose;
        hooks.mail.pendingForm = pendingForm;
        hooks.shellFrame = {desktop, recordStatus};
        Engine_install(hooks);
        g_settings = qortest::FreshDir("smtp") + "qorvdl.ini";
        Shell_setSettingsFile(g_settings.c_str());
        g_status.clear();
        g_composed.clear();
        g_formPending = false;
        g_formData.clear();
        g_formType.clear();
        error[0] = '\0';
    }
    void TearDown() override
    {
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
        ws11_WSACleanup();
    }
    // Writes the settings that the mail code reads: the server's host and the user's own address.
    // The port is not among them, so fixtures are told apart by host. An empty fixture name gives
    // an empty server entry.
    void UseServer(const std::string& fixture, const std::string& email = "")
    {
        std::string host = fixture.empty() ? "" : qortest::ServerAddress(fixture).host;
        ASSERT_TRUE(fixture.empty() || !host.empty()) << "no server " << fixture;
        qortest::WriteFile(g_settings, "[Services]\r\nSMTP_Server=" + host + "\r\n[Main]\r\nE-mail=" + email + "\r\n");
    }
    // The subject comes last here so that it can be defaulted, whereas Smtp_sendMessage takes it
    // before the body. The result is 0 for success and -1 for failure, with the reason in error.
    int Send(LPCSTR helo, LPCSTR sender, LPCSTR recipient, LPCSTR body, LPCSTR copyTo = "",
             LPCSTR contentType = "text/plain", LPCSTR references = "", LPCSTR subject = "Hello")
    {
        return Smtp_sendMessage(helo, sender, recipient, subject, body, copyTo, contentType, references, error);
    }
    // One byte more than the longest message, for the terminator.
    char error[SMTP_ERROR_LENGTH + 1];
    // Kept after SetUp so that a test can exchange one more function and install the set again.
    EngineHooks hooks{};
};

TEST_F(Smtp, FormMailedToMailtoRecipientArrivesAsSent)
{
    UseServer("smtp_aiosmtpd", "owner@example.org");
    g_formPending = true;
    // A first line that begins with '.', a lone dot and a line of two dots.
    g_formData = ".first=1\r\nname=Ann\r\n.\r\n..two\r\nlast=end";
    g_formType = "text/plain";
    forget(mailFile("form-desk@example.org"));
    // Answers each message box with Yes and records it, so nothing waits for a user.
    qortest::FunnelRecorder funnel(IDYES);

    EXPECT_EQ(Mailto_load("mailto:Form Desk <form-desk@example.org>", nullptr, nullptr, nullptr, 0, nullptr),
              ACCESS_HANDLED);

    ASSERT_EQ(funnel.boxes.size(), 1u);
    EXPECT_EQ(funnel.boxes[0].caption, "Mail Form");
    EXPECT_TRUE(g_composed.empty());
    ASSERT_FALSE(g_status.empty());
    EXPECT_EQ(g_status.back(), "Submitted form to form-desk@example.org.");
    // Content-length is the size of the form data, 38 bytes. The three dots added to lines that
    // begin with '.' are not counted, nor is the line end added after the last line; the server
    // strips the dots again, so the data must arrive unchanged.
    EXPECT_EQ(received("form-desk@example.org"),
              "MAIL FROM:<owner@example.org>\r\nRCPT TO:<form-desk@example.org>\r\n\r\n"
              "Date: (today)\r\nFrom: owner@example.org\r\nTo: form-desk@example.org\r\nSubject: Form posted from QOR Vindel\r\n"
              "Content-type: text/plain\r\nContent-length: " +
                  std::to_string(g_formData.size()) + "\r\n" + kMailer + "\r\n\r\n" + g_formData + "\r\n");
}

TEST_F(Smtp, EnvelopeAndHeaders)
{
    UseServer("smtp_aiosmtpd");
    struct Case {
        const char* sender;
        const char* recipient;
        const char* copyTo;
        const char* references;
        const char* contentType;
        const char* envelope;
        const char* headers;
    } cases[] = {
        // A sender without an at-sign is completed with the local host name.
        {"clerk", "plain@example.org", "", "", "",
         "MAIL FROM:<clerk@qorhost>\r\nRCPT TO:<plain@example.org>\r\n",
         "From: clerk@qorhost\r\nTo: plain@example.org\r\nSubject: Hello\r\n"},
        // The copy-to address is a recipient of the envelope only.
        {"clerk@example.org", "copied@example.org", "cc@example.org", "<1@news.example.org>", "text/html",
         "MAIL FROM:<clerk@example.org>\r\nRCPT TO:<copied@example.org>\r\nRCPT TO:<cc@example.org>\r\n",
         "From: clerk@example.org\r\nTo: copied@example.org\r\nSubject: Hello\r\n"
         "References: <1@news.example.org>\r\nContent-type: text/html\r\n"},
    };
    // An empty content type or reference leaves its header out, as the first case shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipient);
        forget(mailFile(c.recipient));
        ASSERT_EQ(Send("qorhost", c.sender, c.recipient, "text\r\n", c.copyTo, c.contentType, c.references), 0)
            << error;
        EXPECT_STREQ(error, "");
        // The body's 6 bytes are "text" and its line end. Another line end follows on the wire
        // even though the body already had one, and it is not counted.
        EXPECT_EQ(received(c.recipient), std::string(c.envelope) + "\r\nDate: (today)\r\n" + c.headers +
                                             "Content-length: 6\r\n" +
                                             kMailer + "\r\n\r\ntext\r\n\r\n");
    }
}

// The Date field's standard form, "Sat, 26 Dec 2026 13:55:06 +0100".
TEST(SmtpDate, StandardForm)
{
    // The SYSTEMTIME values run year, month, day of the week (0 is Sunday), day, hour, minute,
    // second, millisecond. The offset is in minutes: -330 is 5 hours 30 behind, so -0530, and 845
    // is 14 * 60 + 5, so +1405.
    const struct {
        SYSTEMTIME local;
        int offset;
        const char* date;
    } cases[] = {
        {{2026, 12, 6, 26, 13, 55, 6, 0}, 60, "Sat, 26 Dec 2026 13:55:06 +0100"},
        {{2024, 1, 1, 1, 0, 0, 0, 0}, 0, "Mon, 01 Jan 2024 00:00:00 +0000"},
        {{1999, 7, 0, 4, 23, 59, 59, 0}, -330, "Sun, 04 Jul 1999 23:59:59 -0530"},
        {{2030, 6, 5, 7, 9, 5, 1, 0}, 845, "Fri, 07 Jun 2030 09:05:01 +1405"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Smtp_date(c.local, c.offset), c.date);
}

TEST_F(Smtp, LineEndsOfTheBodyBecomeCrLf)
{
    UseServer("smtp_aiosmtpd");
    forget(mailFile("lines@example.org"));
    // The length counts the body as it arrives.
    ASSERT_EQ(Send("qorhost", "a@example.org", "lines@example.org", "one\n.\ntwo\rthree", "", ""), 0) << error;
    // The 15 bytes passed in hold three bare line ends, each of which grows by one byte, hence 18.
    // The lone dot arrives as a single dot and does not end the message early.
    EXPECT_EQ(received("lines@example.org"),
              "MAIL FROM:<a@example.org>\r\nRCPT TO:<lines@example.org>\r\n\r\n"
              "Date: (today)\r\nFrom: a@example.org\r\nTo: lines@example.org\r\nSubject: Hello\r\nContent-length: 18\r\n" +
                  std::string(kMailer) + "\r\n\r\none\r\n.\r\ntwo\r\nthree\r\n");
}

TEST_F(Smtp, RefusedRecipientGivesTheServersLine)
{
    UseServer("smtp_aiosmtpd", "owner@example.org");
    forget(mailFile("taken@example.org"));
    for (const char* copyTo : {"", "refused@example.org"}) {
        // The first round refuses the main recipient. The second accepts it but refuses the
        // copy-to address, which must fail the whole message: nothing may reach the accepted
        // recipient either.
        LPCSTR recipient = *copyTo ? "taken@example.org" : "refused@example.org";
        EXPECT_EQ(Send("qorhost", "a@example.org", recipient, "body", copyTo), -1);
        EXPECT_EQ(std::string(error), std::string(kServerError) +
                                          "550 5.1.1 <refused@example.org>: Recipient address rejected\"");
    }
    EXPECT_EQ(received("taken@example.org"), "");

    // A mailed form shows it in the Posting Error box.
    g_formPending = true;
    g_formData = "a=1";
    g_formType = "application/x-www-form-urlencoded";
    qortest::FunnelRecorder funnel(IDYES);
    EXPECT_EQ(Mailto_load("mailto:refused@example.org", nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
    // The first box is the question, answered with Yes; the second reports the failure.
    ASSERT_EQ(funnel.boxes.size(), 2u);
    EXPECT_EQ(funnel.boxes[0].caption, "Mail Form");
    EXPECT_EQ(funnel.boxes[1].caption, "Posting Error");
    EXPECT_EQ(funnel.boxes[1].text,
              std::string(kServerError) + "550 5.1.1 <refused@example.org>: Recipient address rejected\"");
    EXPECT_EQ(funnel.boxes[1].owner, nullptr);
    EXPECT_EQ(funnel.boxes[1].type & MB_ICONMASK, (UINT)MB_ICONSTOP);
    for (const std::string& status : g_status)
        EXPECT_EQ(status.find("Submitted"), std::string::npos);
}

// Fails for one name and passes the rest to the real function, so the other cases still resolve as
// usual.
hostent* unknownHost(const char* name)
{
    return std::string(name) == "smtp.invalid" ? nullptr : ws11_gethostbyname(name);
}

TEST_F(Smtp, ServerThatCannotBeReached)
{
    // No name server in a test: the lookup of this name is refused here.
    hooks.net.gethostbyname = unknownHost;
    // Installs the set again with the changed lookup; the mail and shell functions from SetUp are
    // still in it.
    Engine_install(hooks);
    // Each case stops one step later than the one before: no server named, name not found,
    // connection refused. No server has spoken yet, so these texts carry no quoted reply.
    struct Case {
        const char* server;
        const char* error;
    } cases[] = {
        {"", "You must have an SMTP Server defined in the Configuration dialog in order to send mail."},
        {"smtp.invalid", "Unable to look up SMTP Server \"smtp.invalid\" in order to send mail."},
        // Nothing listens on this address.
        {"127.0.0.29", "Unable to connect to SMTP Server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        qortest::WriteFile(g_settings, std::string("[Services]\r\nSMTP_Server=") + c.server + "\r\n");
        EXPECT_EQ(Send("qorhost", "a@example.org", "b@example.org", "body"), -1);
        EXPECT_STREQ(error, c.error);
    }
    // Without an error buffer the failure is still reported.
    EXPECT_EQ(Smtp_sendMessage("qorhost", "a", "b", "s", "", "", "", "", nullptr), -1);
}

TEST_F(Smtp, FaultyServerReplies)
{
    UseServer("smtp_cases");
    // The HELO name selects how the server misbehaves and also names its log file. A null error
    // means that the buffer must stay empty.
    struct Case {
        const char* helo;
        int result;
        const char* error;
    } cases[] = {
        // The message must not follow a refused DATA as commands.
        {"refuse-data", -1, "554 5.5.1 No valid recipients\""},
        // A connection that ends inside a reply fails with the text read so far.
        {"drop", -1, "250 cut\""},
        // An overlong reply line does not put the reader out of step.
        {"long-reply", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.helo);
        forget(logFile(c.helo));
        // The buffer is shared by the rounds, so text from the round before must not be taken for
        // this one's.
        error[0] = '\0';
        EXPECT_EQ(Send(c.helo, "a@example.org", "b@example.org", "secret body\r\n"), c.result);
        EXPECT_EQ(std::string(error), c.error ? std::string(kServerError) + c.error : std::string());
    }
    std::string refused = transcript("refuse-data");
    // DATA itself was sent, but neither a header nor the body followed its refusal.
    EXPECT_NE(refused.find("DATA\r\n"), std::string::npos);
    EXPECT_EQ(refused.find("secret body"), std::string::npos);
    EXPECT_EQ(refused.find("Subject"), std::string::npos);
    EXPECT_NE(transcript("long-reply").find("secret body\r\n"), std::string::npos);
}

TEST_F(Smtp, NoLineBreakFromAFieldReachesTheWire)
{
    UseServer("smtp_cases");
    forget(logFile("inject"));
    // Each field but the HELO name carries a CR, an LF or both, followed by text shaped like a
    // command or header. In the fields these characters must become blanks; in the body they are
    // real line ends, and the lone CR before "end" makes an empty line.
    ASSERT_EQ(Smtp_sendMessage("inject", "from@example.org\r\nRCPT TO: evil1@example.org",
                               "to@example.org\r\nRCPT TO: evil2@example.org", "Hi\nBcc: evil3@example.org",
                               ".lead\r\nmid\n.\r\n\rend", "cc@example.org\rRCPT TO: evil4@example.org",
                               "text/plain\r\nBcc: evil5@example.org", "<r@x>\nBcc: evil6@example.org", error),
              0)
        << error;
    std::string wire = transcript("inject");
    ASSERT_FALSE(wire.empty());
    // rfind with position 0 looks at the start of the text only, so a result of 0 means "begins
    // with".
    EXPECT_EQ(wire.rfind("HELO inject\r\nMAIL FROM: ", 0), 0u) << wire;
    // Every line of the session ends CR LF, and no line starts a command or
    // header of its own.
    size_t start = 0;
    // Splits at CR LF alone, so a bare CR or LF stays inside its line and is caught by the first
    // check.
    while (start < wire.size()) {
        size_t end = wire.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "unterminated: " << wire.substr(start);
        std::string line = wire.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_NE(line.rfind("RCPT TO: evil", 0), 0u) << line;
        EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
        start = end + 2;
    }
    // One blank replaces each character, so CR LF leaves two blanks here and the bare LF in the
    // subject leaves one.
    EXPECT_NE(wire.find("RCPT TO: to@example.org  RCPT TO: evil2@example.org\r\n"), std::string::npos);
    EXPECT_NE(wire.find("Subject: Hi Bcc: evil3@example.org\r\n"), std::string::npos);
    // The first line of the body is dot-stuffed too.
    EXPECT_NE(wire.find("\r\n\r\n\r\n..lead\r\nmid\r\n..\r\n\r\nend\r\n.\r\nQUIT\r\n"), std::string::npos) << wire;
}

TEST_F(Smtp, MailtoWithoutFormOpensCompose)
{
    struct Case {
        const char* address;
        const char* recipient;
    } cases[] = {
        {"mailto:a@example.org", "a@example.org"},
        {"mailto:(Ann) a@example.org", "a@example.org"},
        {"mailto:a@example.org (Ann)", "a@example.org"},
        {"mailto:Ann <a@example.org>", "a@example.org"},
        {"mailto:<a@example.org> Ann", "a@example.org"},
        // Names of several words.
        {"mailto:Ann Lee <a@example.org>", "a@example.org"},
        {"mailto:(Ann Lee) a@example.org", "a@example.org"},
        {"mailto:a@example.org (Ann Lee)", "a@example.org"},
        {"mailto:Ann Lee a@example.org", "a@example.org"},
        {"mailto:", ""},
    };
    g_formData = "";
    for (bool pending : {false, true}) {  // an empty form counts as none
        g_formPending = pending;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.address);
            g_composed.clear();
            EXPECT_EQ(Mailto_load(c.address, nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
            ASSERT_EQ(g_composed.size(), 1u);
            // The compose window receives the send function itself, so it can mail the text later
            // without knowing about SMTP.
            EXPECT_EQ(g_composed[0].sender, Smtp_sendMessage);
            EXPECT_EQ(g_composed[0].recipient, c.recipient);
        }
    }
    // Without the colon after the scheme, the address is refused and no window opens.
    EXPECT_EQ(Mailto_load("mailto-a@example.org", nullptr, nullptr, nullptr, 0, nullptr), MAIL_BAD_ADDRESS);
}

// A page that mails its form in the user's name asks first: the recipient
// and the sender are shown, No (and Enter) sends nothing, Yes one message.
TEST_F(Smtp, FormMailIsSentOnlyAfterYes)
{
    UseServer("smtp_aiosmtpd", "owner@example.org");
    g_formPending = true;
    g_formData = "vote=yes";
    g_formType = "application/x-www-form-urlencoded";
    const std::string recipient = "asked-first@example.org";
    forget(mailFile(recipient));
    // The log may already hold deliveries to this address, so the test compares counts with this
    // starting value.
    int before = deliveries(recipient);
    // 0 is neither Yes nor No: anything but an explicit Yes must leave the form unsent. Declining
    // still counts as handled, not as an error.
    for (int answer : {IDNO, 0}) {
        qortest::FunnelRecorder funnel(answer);
        EXPECT_EQ(Mailto_load(("mailto:" + recipient).c_str(), nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
        ASSERT_EQ(funnel.boxes.size(), 1u) << answer;
        EXPECT_EQ(funnel.boxes[0].caption, "Mail Form");
        EXPECT_EQ(funnel.boxes[0].text,
                  "This form will be mailed to " + recipient + " from your address owner@example.org.  Send it?");
        // The mask separates the choice of buttons from the icon and default button flags in the
        // same value.
        EXPECT_EQ(funnel.boxes[0].type & MB_TYPEMASK, (UINT)MB_YESNO);
        EXPECT_EQ(received(recipient), "") << answer;
        EXPECT_EQ(deliveries(recipient), before) << answer;
    }
    qortest::FunnelRecorder funnel(IDYES);
    EXPECT_EQ(Mailto_load(("mailto:" + recipient).c_str(), nullptr, nullptr, nullptr, 0, nullptr), ACCESS_HANDLED);
    std::string mail = received(recipient);
    EXPECT_NE(mail.find("\r\n\r\nvote=yes\r\n"), std::string::npos) << mail;
    // Exactly one more delivery: the two declined rounds left nothing behind to be sent now.
    EXPECT_EQ(deliveries(recipient), before + 1);
    ASSERT_FALSE(g_status.empty());
    EXPECT_EQ(g_status.back(), "Submitted form to " + recipient + ".");
}

TEST_F(Smtp, FormWithoutSenderIsRefused)
{
    g_formPending = true;
    g_formData = "a=1";
    forget(mailFile("a@example.org"));
    // The first settings lack the address key and the second has it empty; both count as no
    // sender.
    for (const char* settings : {"[Services]\r\nSMTP_Server=127.0.0.25\r\n", "[Main]\r\nE-mail=\r\n"}) {
        qortest::WriteFile(g_settings, settings);
        qortest::FunnelRecorder funnel;
        EXPECT_EQ(Mailto_load("mailto:a@example.org", nullptr, nullptr, nullptr, 0, nullptr), MAIL_FORM_REFUSED);
        // The single box is the error, so the sender is checked before the user is asked to
        // confirm. The refusal does not fall back to the compose window either.
        ASSERT_EQ(funnel.boxes.size(), 1u);
        EXPECT_EQ(funnel.boxes[0].text, "Could not find email address, submission failed.");
        EXPECT_EQ(funnel.boxes[0].caption, "Mailer Error");
        EXPECT_EQ(funnel.boxes[0].owner, nullptr);
        EXPECT_EQ(funnel.boxes[0].type & MB_ICONMASK, (UINT)MB_ICONSTOP);
        EXPECT_TRUE(g_composed.empty());
    }
    EXPECT_EQ(received("a@example.org"), "");
}

} // namespace
