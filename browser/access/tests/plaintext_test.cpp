// The plain-text stream into documents of the real engine.
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "plaintext.h"
#include "anchor.h"
#include "builder.h"
#include "document.h"
#include "../../document/tests/doctext.h"
#include "sgml.h"
#include "style.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PlainTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Shell_setSettingsFile((qortest::FreshDir("plaintext") + "qorvdl.ini").c_str());
        Engine_wire();
        DocCache_configure(DOCCACHE_COUNT, 5);
        DocumentSource_clear();
    }
    void TearDown() override
    {
        DocCache_deleteAll();
        DocumentSource_clear();
        StyleSheet_free();
        Engine_unwire();
        Shell_setSettingsFile(nullptr);
    }
    // The converter as the conversion table reaches it.
    static Stream* Open(LPCSTR address)
    {
        Presentation* row = nullptr;
        WList cursor = (Format_registerDefaults(), Format_conversions());
        while (Presentation* p = (Presentation*)WList_nextObject(&cursor))
            if (p->rep == Atom_for("text/plain") && p->rep_out == Atom_for("www/present"))
                row = p;
        EXPECT_NE(row, nullptr);
        return row && row->converter ? row->converter(row, Anchor_findOrCreate(address), nullptr) : nullptr;
    }
};

TEST_F(PlainTextTest, ShowsTextInTheExampleStyle)
{
    Stream* stream = Open("http://host/a.txt");
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(stream->isa->name, "SocketWriter");
    stream->isa->put_block(stream, "a\nb\0\xe9", 5);
    stream->isa->put_character(stream, 0);
    stream->isa->put_string(stream, "x\ny");
    EXPECT_EQ(stream->isa->abort(stream), 0);
    stream->isa->free(stream);

    CWinvindeDoc* doc = DocCache_findByUrl("http://host/a.txt", 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(DocumentText(doc), "a\nb\xe9x\ny");
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next) {
        ASSERT_NE(e->style, nullptr);
        EXPECT_STREQ(e->style->name, "Example");
    }
    // The builder is the document's now, which frees it.
    EXPECT_NE(doc->builder, nullptr);
    // The source keeps the order of what came, with CR LF line ends for the
    // characters and strings as they are.
    EXPECT_EQ(std::string(DocumentSource_text()), "a\r\nb\xe9x\ny");
}

TEST_F(PlainTextTest, WithoutMemoryForADocumentNothingIsShown)
{
    EngineHooks hooks = Engine_wiring();
    hooks.docCache.newDocument = []() -> CWinvindeDoc* { return nullptr; };
    Engine_install(hooks);
    Stream* stream = Open("http://host/b.txt");
    ASSERT_NE(stream, nullptr);
    stream->isa->put_string(stream, "text");
    stream->isa->abort(stream);
    stream->isa->free(stream);
    EXPECT_EQ(DocCache_count(), 0);
}

TEST_F(PlainTextTest, SourceIsStagedAndStopsAtTheLimit)
{
    Stream* stream = Open("http://host/long.txt");
    ASSERT_NE(stream, nullptr);
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += i % 100 == 99 ? '\n' : (char)('a' + i % 26);
    stream->isa->put_block(stream, text.data(), (int)text.size());
    stream->isa->abort(stream);
    stream->isa->free(stream);

    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The source is the text's start with CR LF line ends: the limit plus
    // at most what was staged when it was reached.
    std::string source = DocumentSource_text();
    EXPECT_EQ(crlf.compare(0, source.size(), source), 0);
    EXPECT_GE(source.size(), (size_t)PLAINTEXT_SOURCE_LIMIT);
    EXPECT_LE(source.size(), (size_t)PLAINTEXT_SOURCE_LIMIT + 2 * PLAINTEXT_STAGE);
    EXPECT_LT(source.size(), crlf.size());
    // The document got every character.
    EXPECT_EQ(DocumentText(DocCache_findByUrl("http://host/long.txt", 0)), text);
}

} // namespace
