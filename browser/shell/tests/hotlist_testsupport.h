// What the hotlist and menu import tests share.
#pragma once
#include "hotlist.h"
#include "services.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>

namespace hotlisttest {

// A tree as text: "title=URL" for a document, "title[...]" for a sublist,
// entries apart by ';'. Each entry's parent is checked on the way.
inline std::string Dump(const HotlistItem& owner)
{
    std::string out;
    for (const auto& item : owner.folder->items) {
        EXPECT_EQ(item->parent, &owner) << item->title;
        if (!out.empty())
            out += ';';
        out += item->title;
        if (item->folder) {
            EXPECT_EQ(item->url, "");
            out += '[' + Dump(*item) + ']';
        } else {
            out += '=' + item->url;
        }
    }
    return out;
}

// A fresh directory with its own settings file and an empty registry.
class HotlistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = qortest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Shell_setSettingsFile((dir + "qorvdl.ini").c_str());
        HotlistRegistry_deleteAll();
    }
    void TearDown() override
    {
        HotlistRegistry_deleteAll();
        Shell_setSettingsFile(nullptr);
    }
    std::string dir;
};

} // namespace hotlisttest
