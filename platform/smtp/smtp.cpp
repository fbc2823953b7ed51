// SMTP.DLL: sends one message per call through the relay host named in
// [SMTP] RelayHost (port 25). The envelope takes its recipients from To, Cc
// and Bcc; the Bcc list never reaches the message text.
#include "mailnet.h"
#include "mailsend.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

using mail::NetResult;

constexpr int kPort = 25;
// One Send call per chunk lets the progress window move: 600 KB of data goes out as 256, 256 and
// 88 KB.
constexpr size_t kWriteChunk = 256 * 1024;
// A reply of more lines than this is not one a server gives.
constexpr int kReplyLines = 1000;

// Shared by both sending entry points, so a send of either kind is refused while one is under way.
// Such a nested call can come from a timer or window message handled while the first send waits
// for the server.
bool g_busy = false;

mail::Texts g_texts({
    {SMTP_BADARG, "The message cannot be sent: it has no recipient or the request was incomplete."},
    {SMTP_NOSOCKETS, "Windows Sockets cannot be used."},
    {SMTP_NOHOST, "No SMTP relay host is set."},
    {SMTP_UNKNOWNHOST, "The SMTP relay host's name is not known."},
    {SMTP_REFUSED, "The SMTP server refused the connection."},
    {SMTP_UNREACHABLE, "The SMTP server cannot be reached."},
    {SMTP_GREETING, "The SMTP server does not take mail now."},
    {SMTP_HELLO, "The SMTP server refused the greeting."},
    {SMTP_SENDER, "The SMTP server refused the sender."},
    {SMTP_RECIPIENT, "The SMTP server refused a recipient."},
    {SMTP_DATA, "The SMTP server refused to take the message."},
    {SMTP_MESSAGE, "The SMTP server refused the message."},
    {SMTP_CLOSED, "The SMTP server closed the connection."},
    {SMTP_LOST, "The connection to the SMTP server was lost."},
    {SMTP_BUSY, "The SMTP library is busy with another message."},
    {SMTP_NOMEMORY, "There is not enough memory."},
    {SMTP_BADADDRESS, "An address of the message is not valid."},
    {SMTP_NOSENDER, "No sender address is set."},
    {SMTP_READFAILED, "The message to send could not be read."},
    {SMTP_PROTOCOL, "The SMTP server's answer is not understood."},
});

// Returns the code it files with its detail, so a caller can report and leave in one statement.
int Fail(int code, const std::string& detail = "")
{
    return g_texts.Fail(code, detail);
}

int NetCode(NetResult r)
{
    // Results without a case of their own, such as a server that does not answer in time, end as
    // SMTP_LOST. The reason in the detail still tells them apart.
    int code = SMTP_LOST;
    switch (r) {
    case mail::NetNoSockets: code = SMTP_NOSOCKETS; break;
    case mail::NetUnknownHost: code = SMTP_UNKNOWNHOST; break;
    case mail::NetRefused: code = SMTP_REFUSED; break;
    case mail::NetUnreachable: code = SMTP_UNREACHABLE; break;
    case mail::NetClosed: code = SMTP_CLOSED; break;
    case mail::NetBusy: code = SMTP_BUSY; break;
    default: break;
    }
    return Fail(code, std::string("Reason: ") + mail::NetText(r) + ".");
}

class Session {
public:
    explicit Session(HWND window) : window_(window) {}

    // One reply: its code, or a negative result; its lines in `text`.
    int Reply(std::string& text)
    {
        // A reply may span lines: "250-first" and then "250 last" give the text "250-first 250
        // last" and the result 250. A line with '-' after its code continues the reply. One with a
        // space there, or with the bare three digits, ends it.
        text.clear();
        for (int n = 0; n < kReplyLines; ++n) {
            std::string line;
            NetResult r = conn_.ReadLine(line);
            if (r != mail::NetOk) {
                broken_ = true;
                return NetCode(r);
            }
            bool digits = line.size() >= 3 && std::isdigit((unsigned char)line[0]) && std::isdigit((unsigned char)line[1])
                          && std::isdigit((unsigned char)line[2]);
            // "2500 ok" is refused as well as "what is this": the fourth character decides whether
            // to read on, so nothing else may stand there.
            if (!digits || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
                broken_ = true;
                return Fail(SMTP_PROTOCOL, "Server: " + mail::Printable(line));
            }
            if (!text.empty())
                text += " ";
            text += mail::Printable(line);
            if (line.size() == 3 || line[3] == ' ')
                return std::atoi(line.substr(0, 3).c_str());
        }
        broken_ = true;
        return Fail(SMTP_PROTOCOL, "The server's reply does not end.");
    }

    // A command and its reply; `failure` (with the reply) unless it is 2xx
    // (or `want` exactly, when given).
    int Step(const std::string& command, int failure, int want = 0)
    {
        // The command must hold no line break, or the server would read its rest as another
        // command. The addresses are checked for this when the message is composed.
        NetResult r = conn_.Send(command + "\r\n");
        if (r != mail::NetOk) {
            broken_ = true;
            return NetCode(r);
        }
        return Expect(failure, want);
    }

    // Returns 1 when the server agrees. A negative result of Reply passes through unchanged, so a
    // lost connection is not reported as the failure of this step.
    int Expect(int failure, int want = 0)
    {
        std::string text;
        int code = Reply(text);
        if (code < 0)
            return code;
        // Division keeps the first digit: 250 and 251 both give 2 and pass. 354 gives 3, so DATA
        // has to name it in `want`.
        bool good = want ? code == want : code / 100 == 2;
        return good ? 1 : Fail(failure, "Server: " + text);
    }

    int Send(const std::string& host, const mail::Outgoing& out)
    {
        NetResult r = conn_.Open(host, kPort);
        if (r != mail::NetOk)
            return NetCode(r);
        int result = Talk(out);
        // A failed exchange is ended politely when the server still listens.
        if (result != 1 && !broken_ && conn_.IsOpen())
            conn_.Send("QUIT\r\n");
        conn_.Close();
        return result;
    }

private:
    // Runs the exchange in the order SMTP demands: greeting, hello, sender, recipients, data. Each
    // step waits for its reply, and the first refusal ends the exchange. One refused recipient
    // therefore stops the message for all of them, before any text is sent.
    int Talk(const mail::Outgoing& out)
    {
        int r = Expect(SMTP_GREETING, 220);
        if (r != 1)
            return r;
        std::string me = conn_.LocalLiteral();
        std::string text;
        NetResult net = conn_.Send("EHLO " + me + "\r\n");
        if (net != mail::NetOk) {
            broken_ = true;
            return NetCode(net);
        }
        int code = Reply(text);
        if (code < 0)
            return code;
        // A 5xx answer means that EHLO is not known, so the older HELO is tried and its reply
        // decides. A 4xx answer, such as 421, is a refusal for now and is not retried.
        if (code / 100 == 5) {
            r = Step("HELO " + me, SMTP_HELLO);
            if (r != 1)
                return r;
        } else if (code / 100 != 2) {
            return Fail(SMTP_HELLO, "Server: " + text);
        }
        if ((r = Step("MAIL FROM:<" + out.sender + ">", SMTP_SENDER)) != 1)
            return r;
        for (const std::string& to : out.recipients)
            if ((r = Step("RCPT TO:<" + to + ">", SMTP_RECIPIENT)) != 1)
                return r;
        if ((r = Step("DATA", SMTP_DATA, 354)) != 1)
            return r;
        std::string data;
        // Room for the text, some doubled dots and the at most five closing bytes. A text with
        // more lines that start with a dot only makes the string grow.
        data.reserve(out.text.size() + out.text.size() / 64 + 8);
        // True at first because a dot in the very first place needs doubling too. Afterwards it
        // tells whether the text ended with a line break. If not, one is added, since the closing
        // dot counts only on a line of its own.
        bool lineStart = true;
        mail::AppendDotStuffed(data, out.text.data(), out.text.size(), lineStart);
        if (!lineStart)
            data += "\r\n";
        data += ".\r\n";
        mail::Progress progress(window_, "Sending message");
        for (size_t at = 0; at < data.size(); at += kWriteChunk) {
            progress.Set(at, data.size());
            net = conn_.Send(data.data() + at, std::min(kWriteChunk, data.size() - at));
            if (net != mail::NetOk) {
                broken_ = true;
                return NetCode(net);
            }
        }
        progress.Set(data.size(), data.size());
        // Only this reply says whether the server has accepted the message; sending all the bytes
        // proves nothing yet.
        if ((r = Expect(SMTP_MESSAGE)) != 1)
            return r;
        // The message is taken: how the server answers QUIT changes nothing.
        if (conn_.Send("QUIT\r\n") == mail::NetOk)
            Reply(text);
        broken_ = true;
        return 1;
    }

    HWND window_;
    mail::Connection conn_;
    // Set once the connection failed or the replies can no longer be followed. Send then closes
    // without a QUIT, which could only fail or be misread.
    bool broken_ = false;
};

// Gives 1 when the message can go on to Deliver, otherwise the filed error code. What `bad` holds
// depends on the result: the faulty address or the name of the file that could not be read.
int ComposeCode(mail::ComposeResult result, const std::string& bad)
{
    switch (result) {
    case mail::ComposeOk: return 1;
    case mail::ComposeNoRecipient: return Fail(SMTP_BADARG, "The message has no recipient.");
    case mail::ComposeBadAddress: return Fail(SMTP_BADADDRESS, "Address: " + mail::Printable(bad));
    case mail::ComposeNoSender:
        return Fail(SMTP_NOSENDER, "Set [SMTP] ReturnAddress or [CONSOLE] EmailAddress.");
    case mail::ComposeReadFailed: return Fail(SMTP_READFAILED, "File: " + bad);
    default: return Fail(SMTP_NOMEMORY);
    }
}

int Deliver(HWND window, const mail::Outgoing& out)
{
    std::string host = mail::Setting("SMTP", "RelayHost", LOGIN_HOST_LENGTH);
    if (host.empty())
        return Fail(SMTP_NOHOST, "Set [SMTP] RelayHost.");
    // A name with a blank inside cannot be a host, so it is reported without a lookup.
    if (host.find_first_of(" \t") != std::string::npos)
        return Fail(SMTP_UNKNOWNHOST, "Host: " + mail::Printable(host));
    // Read again for each message, so a changed setting counts from the next send. It has to be
    // set before the connection is opened.
    mail::SetTimeoutSeconds(mail::SettingInt("SMTP", "Timeout", 60));
    return Session(window).Send(host, out);
}

} // namespace

extern "C" {

int WINAPI SMTP_RELAYSENDMAIL(HWND window, MAILMSG* msg)
{
    mail::CallGuard guard(g_busy);
    if (!guard.ok())
        return Fail(SMTP_BUSY);
    if (!msg)
        return Fail(SMTP_BADARG);
    mail::Outgoing out;
    std::string bad;
    // `bad` is passed by reference and read only after ComposeRecord has returned, so what that
    // call wrote into it is seen.
    int r = ComposeCode(mail::ComposeRecord(*msg, mail::SettingsNow(false), mail::ReadWholeFile, out, &bad), bad);
    return r == 1 ? Deliver(window, out) : r;
}

int WINAPI SMTP_SENDMAILFROMFILE(HWND window, LPCSTR directory, LPCSTR file, DWORD offset, DWORD length)
{
    mail::CallGuard guard(g_busy);
    if (!guard.ok())
        return Fail(SMTP_BUSY);
    std::string stored;
    // A null file name is turned into an empty one for the error text, because a std::string
    // cannot be built from null.
    if (!mail::ReadStored(directory, file, offset, length, stored))
        return Fail(SMTP_READFAILED, std::string("File: ") + (file ? file : ""));
    mail::Outgoing out;
    std::string bad;
    int r = ComposeCode(mail::ComposeStored(stored, mail::SettingsNow(false), out, &bad), bad);
    return r == 1 ? Deliver(window, out) : r;
}

LPCSTR WINAPI SMTP_ERROR_MESSAGE(int session, int code)
{
    (void)session;
    return g_texts.Message(code);
}

} // extern "C"
