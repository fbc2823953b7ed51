// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "mime.h"
#include "anchor.h"
#include "auth.h"
#include "format.h"
#include "loadstate.h"
#include "recording.h"
#include "winmem.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The converters the parser may pick, each naming itself in the log.
Recording* g_chosen;
// Stays empty as long as neither converter has been built, which several tests rely on.
std::string g_chosenBy;
Stream* htmlPresent(Presentation*, Anchor*, Stream*)
{
    g_chosenBy = "text/html";
    return RecordingStream_new(g_chosen);
}
Stream* plainPresent(Presentation*, Anchor*, Stream*)
{
    g_chosenBy = "text/plain";
    return RecordingStream_new(g_chosen);
}

// Runs replies through the real header parser with the two presenting converters replaced. What
// the parser hands on ends up in `body`; its other effects are read from globals such as
// contentLength and redirectAddress, so these are reset around each test.
class MimeParser : public testing::Test {
protected:
    void SetUp() override
    {
        // The parser's tests see which converter it picked and what the body is.
        EngineHooks hooks = Engine_wiring();
        // Only these two entries change; the rest of the wiring stays as Engine_wiring returned
        // it.
        hooks.format.Html_toPresent = htmlPresent;
        hooks.format.PlainText_present = plainPresent;
        Engine_install(hooks);
        Format_registerDefaults();
        g_chosen = &body;
        g_chosenBy.clear();
        requestMethod = REQUEST_GET;
        contentLength = 0;
        winmem_free(redirectAddress);
        redirectAddress = nullptr;
        Payment_releasePending();
    }
    void TearDown() override
    {
        Engine_unwire();
        winmem_free(redirectAddress);
        // The next SetUp frees this pointer again, so it must not be left pointing at released
        // memory.
        redirectAddress = nullptr;
        Payment_releasePending();
        requestMethod = REQUEST_GET;
        // Drops the recorded challenges, so that one test's realm is not found by the next.
        Auth_freeAll();
    }
    // Feeds the reply in slices of `step` bytes into a parser made for "www/present".
    void Parse(const std::string& reply, size_t step = 7, Stream* sink = nullptr)
    {
        Anchor* anchor = Anchor_findOrCreate("http://mime.test/dir/page");
        Stream* parser = Format_streamStack(Atom_for("www/mime"), Atom_for("www/present"), sink, anchor);
        // A failed assertion here leaves Parse only; the calling test goes on with its own checks.
        ASSERT_NE(parser, nullptr);
        if (step == 0)
            parser->isa->put_string(parser, reply.c_str());
        // The test of `step` keeps the loop from running when the reply has already gone in as one
        // string; with a step of 0 it would never advance. The last slice is cut to what remains.
        for (size_t at = 0; step && at < reply.size(); at += step)
            parser->isa->put_block(parser, reply.data() + at, (int)std::min(step, reply.size() - at));
        // Each reply ends with an abort and then a free. The converter's stream must see both,
        // which the tests count in `aborts` and `frees`.
        parser->isa->abort(parser);
        parser->isa->free(parser);
    }
    Recording body;
};

TEST_F(MimeParser, HeaderFieldsTakeEffect)
{
    const struct {
        const char* name;
        const char* reply;
        const char* chosen;
        const char* body;
        // The expected contentLength: 0 when the field is missing or refused, as with "-5".
        long length;
        const char* location;
        bool complete;  // the declared body has all passed: the copy may end
    } cases[] = {
        {"crlf", "Content-Type: text/html\r\nContent-Length: 5\r\n\r\nhello", "text/html", "hello", 5, nullptr, true},
        {"lf only", "Content-Type: text/html\nContent-Length: 5\n\nhello", "text/html", "hello", 5, nullptr, true},
        {"charset dropped", "Content-type: text/html; charset=iso-8859-1\r\n\r\n<p>x", "text/html", "<p>x", 0, nullptr,
         false},
        {"no type is plain text", "Server: t\r\n\r\nplain", "text/plain", "plain", 0, nullptr, false},
        {"names are case-blind", "CONTENT-TYPE:text/html\r\nLOCATION: /a\r\n\r\nb", "text/html", "b", 0, "/a", false},
        {"bad length ignored", "Content-Length: -5\r\n\r\nx", "text/plain", "x", 0, nullptr, false},
        {"last Location wins", "Location: /first\r\nURI: /second\r\n\r\n", "text/plain", "", 0, "/second", false},
        {"body keeps its line ends", "\r\nline one\r\nline two\n", "text/plain", "line one\r\nline two\n", 0, nullptr,
         false},
        {"what follows the declared body is cut", "Content-Length: 5\r\n\r\nhelloEXTRA", "text/plain", "hello", 5,
         nullptr, true},
        {"a body shorter than declared waits for the end", "Content-Length: 9\r\n\r\nhello", "text/plain", "hello", 9,
         nullptr, false},
        {"an empty body is complete at once", "Content-Length: 0\r\n\r\nx", "text/plain", "", 0, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Step 0: the whole reply as one string.
        for (size_t step : {size_t(0), size_t(1), size_t(3), size_t(1000)}) {
            // A fresh recording for each step; otherwise data, aborts and frees would add up over
            // the four runs.
            body = Recording{};
            contentLength = 0;
            bodyComplete = 0;
            winmem_free(redirectAddress);
            redirectAddress = nullptr;
            g_chosenBy.clear();
            Parse(c.reply, step);
            EXPECT_EQ(g_chosenBy, c.chosen);
            EXPECT_EQ(body.data, c.body);
            EXPECT_EQ(body.aborts, 1);
            // Holds for replies without a body too: the converter is built when the header ends,
            // not when the first body byte comes.
            EXPECT_EQ(body.frees, 1);
            EXPECT_EQ(contentLength, c.length);
            EXPECT_STREQ(redirectAddress ? redirectAddress : "(none)", c.location ? c.location : "(none)");
            EXPECT_EQ(bodyComplete != 0, c.complete) << "step " << step;
        }
    }
}

TEST_F(MimeParser, ContinuationLineJoinsThePreviousValue)
{
    // The folded Location is one value with one blank where the line broke.
    Parse("Location: /a\r\n  b\r\nContent-Type: text/html\r\n\r\nx", 1);
    EXPECT_STREQ(redirectAddress, "/a b");
    EXPECT_EQ(g_chosenBy, "text/html");
    // The kept header text is not unfolded: it has the line break as received and the closing
    // empty line, and stops before the body's "x".
    EXPECT_EQ(mimeHeaderText, "Location: /a\r\n  b\r\nContent-Type: text/html\r\n\r\n");
}

TEST_F(MimeParser, HeaderWithoutEndPassesNothingOn)
{
    // The last field has its line end but no empty line follows, so the header is still open when
    // Parse aborts. No converter may be built by then, although the type is already known.
    Parse("Content-Type: text/html\r\nContent-Length: 3\r\n", 4);
    EXPECT_EQ(g_chosenBy, "");
    EXPECT_EQ(body.data, "");
}

TEST_F(MimeParser, SinkGetsTheBodyUnconverted)
{
    Recording sinkLog;
    // Given a sink, the parser passes the body there and builds no converter, even though
    // text/html has one. Freeing the parser also frees the sink, so the test must not do it again.
    Stream* sink = RecordingStream_new(&sinkLog);
    Parse("Content-Type: text/html\r\n\r\n<b>raw</b>", 5, sink);
    EXPECT_EQ(g_chosenBy, "");
    EXPECT_EQ(sinkLog.data, "<b>raw</b>");
    EXPECT_EQ(sinkLog.frees, 1);
}

TEST_F(MimeParser, UnknownTypeAsksOnceAndDropsTheBody)
{
    qortest::FunnelRecorder funnel(IDCANCEL);
    // The 20 body bytes arrive in several slices after the header has ended. A single box shows
    // that the later slices are dropped without asking again.
    Parse("Content-Type: application/x-unheard-of\r\n\r\nsome bytes of a body", 3);
    EXPECT_EQ(funnel.boxes.size(), 1u);
    EXPECT_EQ(g_chosenBy, "");
    EXPECT_EQ(body.data, "");
}

TEST_F(MimeParser, PaymentFieldsBecomePending)
{
    Parse("Payment-Method: x-varo-charge\r\nPayment-Cost: 1.00 USD\r\n\r\n");
    EXPECT_STREQ(pendingPaymentMethod, "x-varo-charge");
    EXPECT_STREQ(pendingPaymentCost, "1.00 USD");
}

TEST_F(MimeParser, ChallengeIsRecordedForTheDocument)
{
    Parse("WWW-Authenticate: Basic realm=\"r\"\r\n\r\n");
    AuthSetup* setup = Auth_findSetup("mime.test", 80, "/dir/other");
    ASSERT_NE(setup, nullptr);
    EXPECT_STREQ(setup->pathTemplate, "/dir/*");
}

TEST_F(MimeParser, HeadShowsTheHeaderAndBuildsNothing)
{
    qortest::FunnelRecorder funnel(IDOK);
    requestMethod = REQUEST_HEAD;
    // With HEAD the end of the header opens a message box instead of building the text/html
    // converter. The box has the header as received, with its closing empty line, and the page's
    // address as caption.
    Parse("Content-Type: text/html\r\nServer: t\r\n\r\n");
    EXPECT_EQ(g_chosenBy, "");
    ASSERT_EQ(funnel.boxes.size(), 1u);
    EXPECT_EQ(funnel.boxes[0].text, "Content-Type: text/html\r\nServer: t\r\n\r\n");
    EXPECT_EQ(funnel.boxes[0].caption, "http://mime.test/dir/page");
    EXPECT_EQ(funnel.boxes[0].owner, nullptr);
}

} // namespace
