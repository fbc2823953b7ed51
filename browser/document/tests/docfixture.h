// What the document tests share: a fixture that gives each test its own
// settings file and the engine as it ships, with fake frame and form hooks
// that record what reaches them; and a dump of the element list.
#pragma once
// Before windows.h: the engine brings in winsock2.h.
#include "engine.h"
#include "builder.h"
#include "document.h"
#include "doccache.h"
#include "hooks.h"
#include "style.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct FakeFrame {
    std::vector<std::string> history;
    std::vector<int> searchBar;    // each ShowSearchBar call
    std::vector<std::string> forms;  // "form <action> <method> <enctype>", "field <type> <name> ..."
    std::string fieldText;
};
extern FakeFrame g_frame;

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The engine as this fixture installed it; a test changes a slot and
    // installs it again.
    EngineHooks hooks{};

public:
    // The most recent document of the cache (null when none).
    static CWinvindeDoc* Newest();
};

// One line per element, only the fields that differ from a fresh element:
//   P L R (breaks and rule) s=<style> b i u a=<align> list=<kind>/<level>
//   item=<number>/<kind> href=<href> name=<name> img=<source> ... "text"
// The page through the real chain (SGML parser, HTML stream, builder), fed
// in pieces as the copy loop hands them over: the newest document of the cache.
CWinvindeDoc* BuildPage(const std::string& html, LPCSTR address);

std::string DumpElement(const CHyperTextObj* element);
std::string Dump(const CWinvindeDoc* doc);
int ElementCount(const CWinvindeDoc* doc);
