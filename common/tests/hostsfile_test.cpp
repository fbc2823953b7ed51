// The hosts-file reader in the three record layouts.
#include "hostsfile.h"
#include "support.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// Writes the text to a fresh file, has it read in the given layout and unpacks the block into name
// and address pairs. An empty result does not tell a null block from a block without records, so
// `returned` reports that separately.
Records read(const std::string& text, const HostsFileLayout& layout = HostsLayoutFtp, bool* returned = nullptr)
{
    std::string path = qortest::FreshDir("hosts") + "hosts";
    qortest::WriteFile(path, text);
    // Starts off nonzero, so that the check for 0 below proves the reader set it.
    UINT count = 12345;
    HGLOBAL block = ReadHostsFileFrom(path.c_str(), layout, &count);
    if (returned)
        *returned = block != nullptr;
    Records records;
    if (!block) {
        EXPECT_EQ(count, 0u);
        return records;
    }
    // A record is the name field directly followed by the address field, so their sum is the step
    // from one record to the next.
    size_t size = layout.nameSize + layout.addressSize;
    // GlobalSize may report more than was asked for, hence at least and not equal.
    EXPECT_GE(GlobalSize(block), count * size);
    const char* base = (const char*)GlobalLock(block);
    for (UINT i = 0; i < count; ++i) {
        const char* record = base + i * size;
        // The length is bounded by the field, so a text that fills it without a terminator does
        // not run on into the next field.
        records.emplace_back(std::string(record, strnlen(record, layout.nameSize)),
                             std::string(record + layout.nameSize, strnlen(record + layout.nameSize, layout.addressSize)));
    }
    // The strings are copies by now, and the block belongs to the caller, who has to free it.
    GlobalUnlock(block);
    GlobalFree(block);
    return records;
}

TEST(HostsFile, ReadsNamesAndAddressesOfEveryKindOfLine)
{
    const std::string text =
        "# the hosts of this machine\r\n"
        "127.0.0.1 localhost\r\n"
        "127.0.0.1 myhost localhost\r\n"     // alias localhost: no record
        "   10.0.0.1\talpha   # first\r\n"
        "10.0.0.2 alpha-one\n"               // the hyphen ends the name
        "10.0.0.3 beta gamma delta\r\n"
        "10.0.0.4\r\n"                       // address without a name
        "10.0.0.5    \r\n"
        "10.0.0.6 # only a comment\r\n"
        " \t \r\n"
        "\r\n"
        "not an address 10.0.0.7 x\r\n"
        "192.168.1.0/24 net\r\n"
        "10.0.0.8 LOCALHOST localhost2\r\n"
        "10.0.0.9 last";                     // no line end
    // Records keep the order of the file, and a repeated name such as alpha stays twice. Only the
    // first name of a line counts, so gamma and delta are dropped. The alias localhost suppresses
    // its line, but localhost2 does not, and localhost as the first name is kept.
    Records expected = {
        {"localhost", "127.0.0.1"}, {"alpha", "10.0.0.1"},      {"alpha", "10.0.0.2"},
        {"beta", "10.0.0.3"},       {"net", "192.168.1.0/24"},  {"LOCALHOST", "10.0.0.8"},
        {"last", "10.0.0.9"},
    };
    EXPECT_EQ(read(text), expected);
}

TEST(HostsFile, FieldsAreCutToTheirLayout)
{
    // At 80 characters the name is longer than the widest name field, so it is cut in each layout.
    // The address of 62 characters is cut only by the mail layout, to 32.
    const std::string longName(80, 'n');
    const std::string longAddress = "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24";  // 62 characters
    const std::string text = longAddress + " " + longName + "\n";
    struct Case {
        const HostsFileLayout* layout;
        size_t name, address;
    } cases[] = {{&HostsLayoutFtp, 32, 62}, {&HostsLayoutMail, 32, 32}, {&HostsLayoutTelnet, 64, 62}};
    for (const Case& c : cases) {
        Records records = read(text, *c.layout);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].first, longName.substr(0, c.name));
        EXPECT_EQ(records[0].second, longAddress.substr(0, c.address));
    }
}

TEST(HostsFile, NoRecordGivesNoBlock)
{
    const char* texts[] = {
        "",
        "# comments\n# only\n",
        "10.0.0.1",           // an address without a name, last line without a line end
        "\n\n   \n",
    };
    for (const char* text : texts) {
        // Starts as true, so that false can only come from the null block.
        bool returned = true;
        EXPECT_TRUE(read(text, HostsLayoutMail, &returned).empty()) << text;
        EXPECT_FALSE(returned) << text;
    }
    UINT count = 7;
    EXPECT_EQ(ReadHostsFileFrom("C:\\no\\such\\hosts", HostsLayoutFtp, &count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(HostsFile, BinaryAndHugeFilesEndWell)
{
    std::string binary;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    unsigned seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245 + 12345;
        binary += (char)(seed >> 16);
    }
    read(binary);  // any records, no crash

    std::string huge;
    // More lines than 16 bits can count. For the last, i = 99999: i / 65536 = 1, i / 256 = 390 and
    // 390 % 256 = 134, i % 256 = 159, which gives 10.1.134.159.
    const int lines = 100000;
    for (int i = 0; i < lines; ++i)
        huge += "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                std::to_string(i % 256) + " host" + std::to_string(i) + " # c\r\n";
    Records records = read(huge, HostsLayoutTelnet);
    ASSERT_EQ(records.size(), (size_t)lines);
    EXPECT_EQ(records.back(), (std::pair<std::string, std::string>("host99999", "10.1.134.159")));
}

TEST(HostsFile, TheSettingsFileNamesTheFile)
{
    std::string dir = qortest::FreshDir("hostsini");
    qortest::WriteFile(dir + "hosts", "10.1.1.1 gamma\n");
    std::string ini = dir + "settings.ini";
    WritePrivateProfileStringA("CONSOLE", "hosts", (dir + "hosts").c_str(), ini.c_str());
    UINT count = 0;
    HGLOBAL block = ReadHostsFile(&count, HostsLayoutMail, ini.c_str());
    ASSERT_TRUE(block);
    EXPECT_EQ(count, 1u);
    // The structure lies over the same bytes that read() reaches by field sizes, so this also ties
    // HostsFileEntryMail to HostsLayoutMail.
    auto* entry = (HostsFileEntryMail*)GlobalLock(block);
    EXPECT_STREQ(entry->name, "gamma");
    EXPECT_STREQ(entry->address, "10.1.1.1");
    GlobalUnlock(block);
    GlobalFree(block);

    // An empty setting must give no block and still reset the count.
    WritePrivateProfileStringA("CONSOLE", "hosts", "", ini.c_str());
    count = 9;
    EXPECT_EQ(ReadHostsFile(&count, HostsLayoutMail, ini.c_str()), nullptr);
    EXPECT_EQ(count, 0u);
}

} // namespace
