/*
 * Checks Url_parse against tables of an address, a base address, a bit mask and the exact text
 * expected. The tables all feed one parameterized test, whose helper copies the result into a
 * std::string and frees the buffer. Null arguments and untouched inputs have a test of their own.
 */
#include "url.h"
#include "winmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string parse(const char* address, const char* related, int wanted)
{
    char* result = Url_parse(address, related, wanted);
    EXPECT_NE(result, nullptr);
    // EXPECT_NE does not stop the function, and building a std::string from null is undefined, so
    // null becomes a visible text.
    std::string text = result ? result : "<null>";
    winmem_free(result);
    return text;
}

struct ParseCase {
    const char* address;
    const char* related;
    int wanted;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Rows need non-null texts, since streaming a null char pointer is undefined.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.address << "\" against \"" << c.related << "\" bits " << c.wanted;
}

class UrlParse : public testing::TestWithParam<ParseCase> {};

TEST_P(UrlParse, Gives)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(parse(c.address, c.related, c.wanted), c.expected);
}

const char kBase[] = "s://h/dir/a.html";

INSTANTIATE_TEST_SUITE_P(Relative, UrlParse, testing::Values(
    ParseCase{"b.html", kBase, 31, "s://h/dir/b.html"},
    ParseCase{"../b.html", kBase, 31, "s://h/b.html"},
    ParseCase{"./b.html", kBase, 31, "s://h/dir/b.html"},
    ParseCase{"a/./b/../c", kBase, 31, "s://h/dir/a/c"},
    ParseCase{"sub/", kBase, 31, "s://h/dir/sub/"},
    ParseCase{"..", kBase, 31, "s://h/"},
    ParseCase{"/x", kBase, 31, "s://h/x"},
    ParseCase{"//other/x", kBase, 31, "s://other/x"},
    ParseCase{"//h/x", kBase, 31, "s://h/x"},
    ParseCase{"t:x", kBase, 31, "t:x"},
    ParseCase{"s:x", kBase, 31, "s://h/dir/x"},
    ParseCase{"c", "s://h/dir/q?u=/v/w", 31, "s://h/dir/c"},
    ParseCase{"x", "s://h", 31, "s://h/x"},
    ParseCase{"#frag", kBase, 31, "s://h/dir/a.html#frag"},
    ParseCase{"p", "s://h/q#z", 31, "s://h/p#z"},
    ParseCase{"p", "t://h/q#z", 31, "t://h/p#z"},
    ParseCase{"//other/p", "s://h/q#z", 31, "s://other/p"},
    ParseCase{"x", "file:", 16, "file"},
    ParseCase{"", "", 4, "/"},
    ParseCase{"", "", 31, "/"},
    ParseCase{"", kBase, 31, kBase}));

// The bits add up: 16 is the access, 8 the host, 4 the path, 2 the anchor and 1 the punctuation,
// so 5 gives "/1x" where 4 gives "1x".
INSTANTIATE_TEST_SUITE_P(AddressPieces, UrlParse, testing::Values(
    ParseCase{"s://h/1x", "", 16, "s"},
    ParseCase{"s://h/1x", "", 8, "h"},
    ParseCase{"s://h/1x", "", 5, "/1x"},
    ParseCase{"s://h/1x", "", 4, "1x"},
    ParseCase{"s://h/1x", "", 17, "s:"},
    ParseCase{"s://h/1x", "", 9, "//h"},
    ParseCase{"s://user:pw@h:80/p", "", 8, "user:pw@h:80"},
    ParseCase{"s://h/p#sec", "", 2, "sec"},
    ParseCase{"s://h/p#sec", "", 3, "#sec"},
    ParseCase{"s://h/p#sec", "", 29, "s://h/p"},
    ParseCase{"s://h/p#one#two", "", 2, "one"},
    ParseCase{"s:12#34", "", 31, "s:12#34"},
    ParseCase{"s:12#34", "", 2, ""},
    ParseCase{"news:a#b@c", "", 5, "a#b@c"},
    ParseCase{"s:/p#x", "", 31, "s:/p#x"},
    ParseCase{"s:#x", "", 31, "s:#x"},
    ParseCase{"a:b:c/d", "", 16, "a"},
    ParseCase{"a:b:c/d", "", 5, "c/d"},
    ParseCase{"a:b:c/d", "", 31, "a:c/d"},
    ParseCase{"s://h", "", 31, "s://h/"},
    ParseCase{"x/y:z", "", 16, ""},
    ParseCase{":", "", 31, ":/"}));

// ".." never climbs past the root of the path: access and host stay.
INSTANTIATE_TEST_SUITE_P(AboveTheRoot, UrlParse, testing::Values(
    ParseCase{"../b", "s://h/a", 31, "s://h/b"},
    ParseCase{"../../../b", "s://h/a/c", 31, "s://h/b"},
    ParseCase{"..", "s://h/a", 31, "s://h/"},
    ParseCase{"../b", "s:/a", 31, "s:/b"},
    ParseCase{"../b", "/a", 31, "/b"},
    ParseCase{"../b", "s://h/a", 4, "/b"},
    ParseCase{"../b", "s://h?q/a", 31, "s://h?q/b"},
    ParseCase{"./../x/./..", "s://h/a/b/c", 31, "s://h/a"}));

TEST(UrlParseInput, NullMeansEmptyAndInputsStayUnchanged)
{
    EXPECT_EQ(parse(nullptr, nullptr, 31), "/");
    EXPECT_EQ(parse("b", nullptr, 31), "b");
    // Writable arrays let a parse that edits its input show up in the comparisons below; writing
    // to a literal would be undefined.
    char address[] = "s://h/p#a";
    char related[] = "t:x#y";
    EXPECT_EQ(parse(address, related, 31), "s://h/p#a");
    EXPECT_STREQ(address, "s://h/p#a");
    EXPECT_STREQ(related, "t:x#y");
}

} // namespace
