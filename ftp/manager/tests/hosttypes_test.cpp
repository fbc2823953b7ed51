// The HOSTTYPES resource this program carries as the FTP file manager does,
// and the combo boxes filled from it and from damaged copies.
#include "hosttypes.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entry i of the three tables describes record i of the resource. The ninth name has no closing
// bracket in the resource either, so it must stay that way here.
const char* const kNames[] = {"Unix", "Generic", "DOS", "DOS (VARO FTP Server)", "NetWare (MurkWorks)",
                              "NetWare (HellSoft)", "NetWare (Novell)", "Windows NT",
                              "VMS (Process TCPWare FTP Server", "VMS (TGV MultiNet FTP Server)",
                              "VMS (Wollongong FTP Server)", "VMS (UCX FTP Server)", "VM", "MVS",
                              "OS/2 (IBM TCP/IP)"};
// Both DOS records share id 2, so an id does not single out a record; from the fourth record on it
// is one less than the index.
const int kIds[] = {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const char* const kLibraries[] = {"wagtail.dll", "plover.dll", "curlew.dll", "curlew.dll", "avocet.dll",
                                  "dunlin.dll", "godwit.dll", "wagtail.dll", "redshank.dll", "whimbrel.dll",
                                  "killdeer.dll", "stilt.dll", "jacana.dll", "petrel.dll", "gannet.dll"};

// The explicit length keeps NULs and the padding behind them in the comparison.
std::string bytes(const BYTE* p, size_t n)
{
    return std::string((const char*)p, n);
}

TEST(HostTypes, TheStoredResourceHoldsFifteenRecords)
{
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, HOSTTYPES_NAME, HOSTTYPES_TYPE);
    ASSERT_TRUE(found);
    // 4 header bytes, 15 records of 48 and 12 trailing bytes make 736.
    ASSERT_EQ(SizeofResource(self, found), 736u);
    const BYTE* data = (const BYTE*)LockResource(LoadResource(self, found));
    EXPECT_EQ(data[0] | data[1] << 8, 0);
    EXPECT_EQ(data[2] | data[3] << 8, 15);
    for (int i = 0; i < 15; ++i) {
        // A record is a 2-byte id, a 33-byte name at offset 2 and a 13-byte library name at offset
        // 35.
        const BYTE* r = data + 4 + 48 * i;
        EXPECT_EQ((short)(r[0] | r[1] << 8), kIds[i]);
        std::string name = kNames[i], library = kLibraries[i];
        // The padding after the NUL is spaces: "Unix" is 4 characters, the NUL and 28 spaces, 33
        // bytes in all.
        EXPECT_EQ(bytes(r + 2, 33), name + '\0' + std::string(32 - name.size(), ' ')) << i;
        EXPECT_EQ(bytes(r + 35, 13), library + '\0' + std::string(12 - library.size(), ' ')) << i;
    }
    // The records end at 4 + 15 * 48 = 724.
    EXPECT_EQ(bytes(data + 724, 12), std::string(12, '\0'));
}

struct Item {
    std::string text;
    LRESULT data;
};

// The combo box lacks CBS_SORT, so its items come back in the order they were added. It is never
// shown.
std::vector<Item> fill(HINSTANCE module)
{
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    FillHostTypeCombo(combo, module);
    std::vector<Item> items;
    int n = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        // A name has at most 32 characters, so 64 bytes hold it with its NUL.
        char text[64] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
        items.push_back({text, SendMessageA(combo, CB_GETITEMDATA, i, 0)});
    }
    DestroyWindow(combo);
    return items;
}

TEST(HostTypes, FillsTheComboInResourceOrderWithTheIds)
{
    std::vector<Item> items = fill(GetModuleHandleA(nullptr));
    ASSERT_EQ(items.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(items[i].text, kNames[i]);
        EXPECT_EQ(items[i].data, kIds[i]);
    }
}

TEST(HostTypes, DamagedOrMissingTablesAddNothingOrWhatFits)
{
    struct Case {
        const char* module;
        size_t items;
        std::string first;
    } cases[] = {
        {"BIGCOUNT.DLL", 2, "Unix"},     // count 200 with 2 records
        {"NONUL.DLL", 15, std::string("UnixUnixUnixUnixUnixUnixUnixUnix")},  // cut at 32 characters
        {"VERSION1.DLL", 0, ""},
        {"SHORT.DLL", 0, ""},
        {"kernel32.dll", 0, ""},         // no such resource
    };
    for (const Case& c : cases) {
        // kernel32 is already loaded in the process. The others are mapped as data files, which is
        // enough for finding resources and runs none of their code.
        HMODULE module = std::string(c.module) == "kernel32.dll"
                             ? GetModuleHandleA(c.module)
                             : LoadLibraryExA((qortest::ProgramDir() + c.module).c_str(), nullptr,
                                              LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module) << c.module;
        std::vector<Item> items = fill((HINSTANCE)module);
        EXPECT_EQ(items.size(), c.items) << c.module;
        // A table that adds nothing has no first item to compare.
        if (!items.empty()) {
            EXPECT_EQ(items[0].text, c.first) << c.module;
        }
    }
    fill(nullptr);  // no module: nothing, no fault
}

} // namespace
