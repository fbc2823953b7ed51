// The engine as the browser ships it: the one wiring, and loads through it
// with nothing faked but what the program adds (the frame, the dialogs).
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The parts of the program that fill the slots the engine leaves.
const std::set<std::string> kProgramParts = {"frame",  "logo",    "view",  "application",
                                             "dialog", "compose", "forms", "audio window"};

// The names of the hook records declared in the engine's headers.
std::set<std::string> DeclaredRecords()
{
    std::set<std::string> names;
    std::string source = qortest::WinPath(qortest::Env("QOR_SOURCE_DIR"));
    for (const char* folder : {"\\browser\\access\\", "\\browser\\document\\", "\\browser\\shell\\"}) {
        std::string dir = source + folder;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((dir + "*.h").c_str(), &data);
        for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &data)) {
            std::string text = qortest::ReadFile(dir + data.cFileName);
            for (size_t at = text.find("struct "); at != std::string::npos; at = text.find("struct ", at + 1)) {
                size_t end = text.find_first_of(" ;{\r\n", at + 7);
                std::string name = text.substr(at + 7, end - at - 7);
                if (name.size() > 5 && name.compare(name.size() - 5, 5, "Hooks") == 0 && end != std::string::npos &&
                    text.compare(end, 2, " {") == 0)
                    names.insert(name);
            }
        }
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
    return names;
}

TEST(EngineWiring, EverySlotIsListedAndNoSlotWhoseOwnerExistsIsEmpty)
{
    const EngineHooks wiring = Engine_wiring();
    std::set<size_t> offsets;
    std::set<std::string> records;
    std::string table;
    for (const EngineSlot& slot : Engine_slots()) {
        SCOPED_TRACE(std::string(slot.record) + "." + slot.slot);
        EXPECT_TRUE(offsets.insert(slot.offset).second) << "listed twice";
        EXPECT_EQ(slot.offset % sizeof(void*), 0u);
        records.insert(slot.record);
        bool filled = Engine_isFilled(wiring, slot);
        if (slot.engine) {
            EXPECT_TRUE(filled) << "the engine's slot is empty";
        } else {
            EXPECT_EQ(kProgramParts.count(slot.filledBy), 1u) << slot.filledBy << " is no part of the program";
            EXPECT_FALSE(filled) << "the engine fills a slot it lists as the program's";
        }
        char line[160];
        std::snprintf(line, sizeof line, "%-22s %-24s %s%s\n", slot.record, slot.slot,
                      slot.engine ? "" : "(program) ", slot.filledBy);
        table += line;
    }
    // The records hold nothing but function pointers: a slot added to a
    // record without its line in the list leaves a place uncounted here.
    EXPECT_EQ(offsets.size() * sizeof(void*), sizeof(EngineHooks));
    // Every hook record of the engine's headers is wired.
    std::set<std::string> declared = DeclaredRecords();
    declared.erase("EngineHooks");  // the wiring's own record of them all
    EXPECT_GE(declared.size(), 15u);
    for (const std::string& name : declared)
        EXPECT_EQ(records.count(name), 1u) << name << " is not in the wiring";
    std::printf("%s", table.c_str());
}

} // namespace
