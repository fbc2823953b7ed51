// Generated addresses of every shape: nothing may break, and the results
// must settle (parsing an absolute result again gives it back).
#include "anchor.h"
#include "url.h"
#include "winmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies the text before releasing it, so a call that returns an owned string can be nested
// straight into an assertion. A null result becomes "<null>", since a std::string must not be
// built from a null pointer.
std::string take(char* text)
{
    std::string copy = text ? text : "<null>";
    winmem_free(text);
    return copy;
}

// The seed is fixed, so each call returns the same 3315 addresses in the same order (15 fixed,
// 3000 from tokens, 300 of raw bytes). The anchor test relies on this when it pairs addresses with
// anchors by index.
std::vector<std::string> generatedAddresses()
{
    static const char* tokens[] = {":", "/", "//", "#", ".", "..", "./", "../", "?", "s", "h", "ab",
                                   "x:", "s://h/", "%", "@", "\xe9", "\x80", "\xff", " ", "\t"};
    std::mt19937 random(1995);
    std::vector<std::string> addresses = {"", ":", "/", "//", "#", "##", ":#", "://", "/../..", "#:/",
                                          std::string(10000, '/'), std::string(10000, '.'),
                                          std::string(10000, '#'), std::string(10000, ':')};
    std::string long_path = "s://h";
    // Each round adds 9 characters to the first 5, so the loop stops at 10004 after 1111 rounds.
    while (long_path.size() < 10000)
        long_path += "/../a/./b";
    addresses.push_back(long_path);
    for (int i = 0; i < 3000; ++i) {
        std::string address;
        int count = (int)(random() % 12);
        for (int j = 0; j < count; ++j)
            address += tokens[random() % (sizeof tokens / sizeof tokens[0])];
        addresses.push_back(address);
    }
    for (int i = 0; i < 300; ++i) {  // raw bytes 1..255
        std::string address(random() % 40, ' ');
        // Zero is left out because the address is passed on as a C string and would end there.
        for (char& c : address)
            c = (char)(1 + random() % 255);
        addresses.push_back(address);
    }
    return addresses;
}

TEST(GeneratedAddresses, ParseStaysBoundedAndSettles)
{
    const std::vector<std::string> addresses = generatedAddresses();
    const char* bases[] = {"", "s://h/dir/a.html", "s:/a/b", "/a/b?c/d", "s:x#y", "s://h", "//h/a#z"};
    int checked = 0;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const std::string& address = addresses[i];
        // One address in eight is parsed against another generated one, the others against a fixed
        // base. The conditional yields a temporary string, which the const reference keeps alive
        // for the loop body.
        const std::string& related = i % 8 == 0 ? addresses[(i * 7) % addresses.size()] : std::string(bases[i % 7]);
        // Each third address is tried with all masks from 0 to 31, the others with 0, 7, 14, 21
        // and 28.
        for (int wanted = 0; wanted <= 31; wanted += (i % 3 == 0 ? 1 : 7)) {
            char* result = Url_parse(address.c_str(), related.c_str(), wanted);
            ASSERT_NE(result, nullptr);
            ASSERT_LE(std::strlen(result), address.size() + related.size() + 10) << address << " | " << related;
            winmem_free(result);
        }
        std::string first = take(Url_parse(address.c_str(), related.c_str(), URL_ALL));
        std::string second = take(Url_parse(first.c_str(), "", URL_ALL));
        std::string third = take(Url_parse(second.c_str(), "", URL_ALL));
        // The result has to be stable from the second pass on; the first may still differ from the
        // second.
        ASSERT_EQ(third, second) << "from \"" << address << "\" against \"" << related << '"';
        // An absolute result is its own base.
        ASSERT_EQ(take(Url_parse("", second.c_str(), URL_ALL)), second);
        ++checked;
    }
    EXPECT_EQ(checked, (int)addresses.size());
}

TEST(GeneratedAddresses, AnchorTableFindsWhatItMade)
{
    const std::vector<std::string> addresses = generatedAddresses();
    std::vector<Anchor*> anchors;
    for (const std::string& address : addresses) {
        std::string absolute = take(Url_parse(address.c_str(), "s://h/dir/a", URL_ALL));
        Anchor* anchor = Anchor_findOrCreate(absolute.c_str());
        ASSERT_NE(anchor, nullptr) << absolute;
        ASSERT_NE(Anchor_parentOf(anchor), nullptr);
        anchors.push_back(anchor);
        Anchor* raw = Anchor_findOrCreate(address.c_str());
        ASSERT_NE(raw, nullptr) << address;
        ASSERT_EQ(Anchor_findOrCreate(address.c_str()), raw);
    }
    // This second pass runs once the table holds all the addresses, so later insertions must not
    // have changed which anchor an earlier address finds.
    for (size_t i = 0; i < addresses.size(); ++i) {
        std::string absolute = take(Url_parse(addresses[i].c_str(), "s://h/dir/a", URL_ALL));
        ASSERT_EQ(Anchor_findOrCreate(absolute.c_str()), anchors[i]) << absolute;
        std::string address = take(Anchor_addressOf(anchors[i]));
        ASSERT_EQ(Anchor_findOrCreate(address.c_str()), anchors[i]) << absolute << " -> " << address;
    }
    Anchor_freeAll();
}

} // namespace
