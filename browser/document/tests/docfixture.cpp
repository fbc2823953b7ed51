/*
 * Puts the engine into a known state for each test and turns what it builds into text that can be
 * compared. SetUp gives it an empty settings file and hooks that write to the global g_frame,
 * since plain functions have no other place to record to. BuildPage sends a page through the HTML
 * stream and picks up the newest document in the cache, which Dump then writes out one element to
 * a line. TearDown deletes the documents before the style sheet, because their elements point into
 * its records.
 */
#include "docfixture.h"

#include "anchor.h"
#include "htmlstream.h"
#include "stream.h"

#include <cstdio>

FakeFrame g_frame;

namespace {

void addWindowHistory(LPCSTR address)
{
    g_frame.history.push_back(address);
}

// Answers whether the bar changed, judged by the last call recorded. The first call counts as a
// change whatever it asks for; showing twice gives TRUE and then FALSE.
BOOL showSearchBar(BOOL show)
{
    BOOL changed = g_frame.searchBar.empty() || g_frame.searchBar.back() != (show ? 1 : 0);
    g_frame.searchBar.push_back(show ? 1 : 0);
    return changed;
}

// A std::string must not be made from a null pointer. The marker also keeps a missing name or
// value apart from an empty one in the records.
std::string text(LPCSTR s)
{
    return s ? std::string(s) : std::string("(null)");
}

void beginForm(CWinvindeDoc*, LPCSTR action, int method, int enctype)
{
    g_frame.forms.push_back("form " + text(action) + " " + std::to_string(method) + " " + std::to_string(enctype));
}

// Lines longer than 511 characters are cut, so a test with a very long value cannot compare it in
// full here.
int addFormField(CWinvindeDoc*, int type, LPCSTR name, LPCSTR value, int checked, int size, int maxlength, int align)
{
    char line[512];
    std::snprintf(line, sizeof line, "field %d %s %s %d %d %d %d", type, text(name).c_str(), text(value).c_str(),
                  checked, size, maxlength, align);
    g_frame.forms.push_back(line);
    return 1;
}

void putFieldCharacter(CWinvindeDoc*, int ch)
{
    g_frame.fieldText += (char)ch;
}


} // namespace

void DocumentTest::SetUp()
{
    // The folder carries the test's name, so tests do not see each other's settings.
    std::string dir = qortest::FreshDir(std::string("doc_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string settings = qortest::WinPath(dir + "qorvdl.ini");
    qortest::WriteFile(settings, "");
    Shell_setSettingsFile(settings.c_str());
    // The frame and the forms are not the engine's: the fakes record what reaches them.
    hooks = Engine_wiring();
    // The slots are filled by position and must follow the order in which the structure declares
    // them. The rest of the engine's wiring stays as Engine_wiring gave it.
    hooks.documentFrame = {addWindowHistory, showSearchBar, beginForm, addFormField, putFieldCharacter};
    Engine_install(hooks);
    DocCache_configure(DOCCACHE_COUNT, 20);
    DocBuilder_resetLists();
    // Cleared last, so anything the steps above made the hooks record is gone before the test
    // starts.
    g_frame = FakeFrame{};
}

void DocumentTest::TearDown()
{
    DocCache_deleteAll();
    DocBuilder_resetLists();
    StyleSheet_free();
    Engine_unwire();
    Shell_setSettingsFile(nullptr);
}

CWinvindeDoc* DocumentTest::Newest()
{
    // Entry 0 is taken as the most recent document. It still belongs to the cache, so callers must
    // not keep it beyond TearDown.
    const DocCacheEntry* entry = DocCache_count() > 0 ? DocCache_entryAt(0) : nullptr;
    return entry ? entry->document : nullptr;
}

CWinvindeDoc* BuildPage(const std::string& html, LPCSTR address)
{
    Stream* stream = Html_toPresent(nullptr, Anchor_findOrCreate(address), nullptr);
    // An ASSERT needs a function that returns void, so the failure is noted here and the null case
    // is handled by hand.
    EXPECT_NE(stream, nullptr);
    if (!stream)
        return nullptr;
    // A page of 5000 bytes goes in as 2048, 2048 and 904, so a tag or a word may be split between
    // two calls.
    for (size_t at = 0; at < html.size(); at += 2048) {
        size_t n = html.size() - at < 2048 ? html.size() - at : 2048;
        stream->isa->put_block(stream, html.data() + at, (int)n);
    }
    stream->isa->abort(stream);
    stream->isa->free(stream);
    return DocumentTest::Newest();
}

// Writes the fields that are set, in a fixed order, and "-" for an element with none. The tests
// compare whole strings, so a changed order or a new field changes what they expect.
std::string DumpElement(const CHyperTextObj* e)
{
    std::string line;
    auto add = [&](const std::string& part) {
        if (!line.empty())
            line += ' ';
        line += part;
    };
    if (e->paragraphBreak)
        add("P");
    if (e->lineBreak)
        add("L");
    if (e->rule)
        add("R");
    if (e->style)
        add(std::string("s=") + e->style->name);
    if (e->charFlags & CHAR_BOLD)
        add("b");
    if (e->charFlags & CHAR_ITALIC)
        add("i");
    if (e->charFlags & CHAR_UNDERLINE)
        add("u");
    if (e->align)
        add("a=" + std::to_string(e->align));
    // Kind and level are printed when either is set, as a level can outlast its list: closing a
    // list that was not open can leave kind 0 at level 1.
    if (e->listKind || e->listLevel)
        add("list=" + std::to_string(e->listKind) + "/" + std::to_string(e->listLevel));
    if (e->itemNumber || e->itemKind)
        add("item=" + std::to_string(e->itemNumber) + "/" + std::to_string(e->itemKind));
    if (e->href)
        add("href=" + std::string((LPCSTR)*e->href));
    if (e->anchorName)
        add("name=" + std::string((LPCSTR)*e->anchorName));
    // The object pointer may be read as an image only for this kind of element, so the kind is
    // tested before the cast.
    if (e->kind == ELEMENT_IMAGE && e->object) {
        const CMyImage* image = (const CMyImage*)e->object;
        add("img=" + std::string(image->GetSource()) + " align=" + std::to_string(image->align));
        if (image->isMap)
            add("ismap");
        if (image->altElement && image->altElement->text)
            add("alt=" + std::string((LPCSTR)*image->altElement->text));
    }
    if (e->text)
        add("\"" + std::string((LPCSTR)*e->text) + "\"");
    return line.empty() ? "-" : line;
}

std::string Dump(const CWinvindeDoc* doc)
{
    std::string out;
    if (!doc)
        return "(no document)";
    for (const CHyperTextObj* e = doc->firstElement; e; e = e->next)
        out += DumpElement(e) + "\n";
    return out;
}

int ElementCount(const CWinvindeDoc* doc)
{
    int n = 0;
    for (const CHyperTextObj* e = doc ? doc->firstElement : nullptr; e; e = e->next)
        ++n;
    return n;
}
