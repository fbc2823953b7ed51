// The required-library check against libraries with and without intervals.
#include "support.h"
#include "qortest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qortest::FixtureDir;

// Libraries named in the lists are found in the fixture folder as in a
// program's own directory.
class LibCheck : public testing::Test {
protected:
    // Registers the fixture folder once for the whole suite. The cookie is static because the
    // teardown, which has no object either, needs it to take the folder out of the search again.
    static void SetUpTestSuite()
    {
        std::string dir = FixtureDir();
        std::wstring wide(dir.begin(), dir.end());
        cookie_ = AddDllDirectory(wide.c_str());
        ASSERT_TRUE(cookie_);
    }
    static void TearDownTestSuite() { RemoveDllDirectory(cookie_); }

    // Loaded as a data file, the module gives access to its resources without running its code or
    // loading what it depends on.
    static HINSTANCE list(const char* name)
    {
        return (HINSTANCE)LoadLibraryExA((FixtureDir() + "lists\\" + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static HINSTANCE strings()
    {
        return (HINSTANCE)LoadLibraryExA((FixtureDir() + "prog\\english\\NLSPROGR.NLS").c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE);
    }
    // Builds a version block whose first word comes from major and minor and whose second is
    // given. Callers pass data() of the temporary, which lives until the end of the full
    // expression, long enough for the call.
    static std::vector<BYTE> version(int major, int minor, uint32_t second = 0x0003000A)
    {
        std::vector<BYTE> v(LIBVERSION_SIZE);
        LibMakeVersion(v.data(), major, minor, second);
        return v;
    }

    static DLL_DIRECTORY_COOKIE cookie_;
};
DLL_DIRECTORY_COOKIE LibCheck::cookie_;

TEST_F(LibCheck, IntervalCodes)
{
    // The codes judge the library, not the version asked for: 1.6 lies above the interval's end of
    // 1.5, so the library is too old, and 1.3 lies below its start of 1.4, so it is too new. Both
    // ends belong to the interval.
    HINSTANCE ok = LibLoadQuiet("LIBOK.DLL");  // 1.4 - 1.5
    ASSERT_TRUE(NLSIsLoaded(ok));
    struct Case {
        int major, minor, code;
    } cases[] = {
        {1, 4, LIBCHECK_INSIDE}, {1, 5, LIBCHECK_INSIDE}, {1, 6, LIBCHECK_TOOOLD},
        {1, 3, LIBCHECK_TOONEW}, {2, 0, LIBCHECK_TOOOLD}, {0, 9, LIBCHECK_TOONEW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibCheckInterval(ok, version(c.major, c.minor).data()), c.code) << c.major << "." << c.minor;
    // Only the first word counts.
    EXPECT_EQ(LibCheckInterval(ok, version(1, 4, 0xFFFFFFFF).data()), LIBCHECK_INSIDE);
    LibFree(ok);

    // A library without an interval and one without a version resource give the same code.
    for (const char* name : {"LIBNOIV.DLL", "LIBNOVER.DLL"}) {
        HINSTANCE library = LibLoadQuiet(name);
        ASSERT_TRUE(NLSIsLoaded(library)) << name;
        EXPECT_EQ(LibCheckInterval(library, version(1, 4).data()), LIBCHECK_NOINTERVAL) << name;
        LibFree(library);
    }
}

TEST_F(LibCheck, CompareVersionReadsTheFirstWordSigned)
{
    // The blocks differ only in the second word, which does not take part in the comparison.
    EXPECT_EQ(LibCompareVersion(version(1, 4, 1).data(), version(1, 4, 2).data()), 0);
    EXPECT_EQ(LibCompareVersion(version(1, 5).data(), version(1, 4).data()), 1);
    // Versions compare as numbers: 1 is less than 10, whatever the minor parts are.
    EXPECT_EQ(LibCompareVersion(version(1, 4).data(), version(10, 1).data()), -1);
    // A major of 0x8000 sets the top bit of the word, so as a signed number it is negative and
    // sorts below 1.0. An unsigned comparison would give 1.
    EXPECT_EQ(LibCompareVersion(version(0x8000, 0).data(), version(1, 0).data()), -1);
}

TEST_F(LibCheck, PassingListsShowNothing)
{
    // Message boxes raised by the check land in this recorder, so an empty list means that none
    // was shown.
    qortest::FunnelRecorder boxes;
    // A zero version is neither loaded nor checked, so its missing library passes.
    EXPECT_TRUE(LibCheckRequired(list("LISTPASS.DLL"), strings(), "Caption"));
    EXPECT_TRUE(LibCheckRequired(list("LISTEMPT.DLL"), strings(), "Caption"));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LibCheck, MalformedOrMissingListsFailSilently)
{
    qortest::FunnelRecorder boxes;
    EXPECT_FALSE(LibCheckRequired(list("LISTFMT2.DLL"), strings(), nullptr));
    EXPECT_FALSE(LibCheckRequired(list("LISTNONE.DLL"), strings(), nullptr));
    // A library that cannot be loaded fails the check without a box.
    EXPECT_FALSE(LibCheckRequired(list("LISTMISS.DLL"), strings(), nullptr));
    // The recorder gathers over all three calls, so one look at the end covers them.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(LibCheck, EachFailingLibraryGetsItsOwnBox)
{
    qortest::FunnelRecorder boxes;
    EXPECT_FALSE(LibCheckRequired(list("LISTFAIL.DLL"), strings(), "Fixture English"));
    // Old, new, no interval, no version resource; not the missing one, nor the text file, nor the good one.
    ASSERT_EQ(boxes.boxes.size(), 4u);
    const std::string old = "The module says the library is too old.", young = "The module says the library is too new.";
    const char* names[] = {"LIBOLD.DLL", "LIBNEW.DLL", "LIBNOIV.DLL", "LIBNOVER.DLL"};
    // Libraries without a usable interval get the text for too old ones, so only LIBNEW.DLL has
    // the other text.
    const std::string* texts[] = {&old, &young, &old, &old};
    for (int i = 0; i < 4; ++i) {
        const qortest::Box& box = boxes.boxes[i];
        // The text is the full path of the library, a full stop, an empty line and the message.
        EXPECT_EQ(box.text, FixtureDir() + names[i] + ".\n\n" + *texts[i]) << i;
        EXPECT_EQ(box.caption, "Fixture English");
        EXPECT_EQ(box.type, (UINT)(MB_SYSTEMMODAL | MB_ICONHAND));
        EXPECT_EQ(box.owner, nullptr);
    }
}

TEST_F(LibCheck, BuiltInTextsAndTheFileNameAsCaption)
{
    qortest::FunnelRecorder boxes;
    // The test program has no strings 23006 and 23007.
    EXPECT_FALSE(LibCheckRequired(list("LISTTWO.DLL"), GetModuleHandleA(nullptr), nullptr));
    // Without a caption the bare file name takes its place, while the text still begins with the
    // full path. Without the strings in the module, the built-in messages are used.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "LIBOLD.DLL");
    EXPECT_EQ(boxes.boxes[0].text,
              FixtureDir() + "LIBOLD.DLL.\n\nThe library is too old to be used with this application.");
    EXPECT_EQ(boxes.boxes[1].caption, "LIBNEW.DLL");
    EXPECT_EQ(boxes.boxes[1].text,
              FixtureDir() + "LIBNEW.DLL.\n\nThe library is too new to be used with this application.");
}

TEST_F(LibCheck, CheckedLoadTellsNotLoadedFromOutsideItsInterval)
{
    qortest::FunnelRecorder boxes;
    // The call has three outcomes to tell apart: a module handle, a loader code below 32, or 0 for
    // a library that was loaded but refused. Version 1.5 is the upper end of the interval and
    // still passes.
    HINSTANCE ok = LibLoadChecked(strings(), "LIBOK.DLL", version(1, 5).data());
    EXPECT_TRUE(NLSIsLoaded(ok));
    LibFree(ok);
    EXPECT_TRUE(boxes.boxes.empty());

    // Cannot be loaded: a loader code from 1 to 31, no box.
    for (const char* name : {"NOSUCH.DLL", "NOTADLL.DLL"}) {
        // The code comes back in the place of a handle, so it is turned into a number to be
        // compared.
        UINT_PTR code = (UINT_PTR)LibLoadChecked(strings(), name, version(1, 4).data());
        EXPECT_GE(code, 1u) << name;
        EXPECT_LT(code, 32u) << name;
    }
    EXPECT_TRUE(boxes.boxes.empty());

    // Loaded but too old: 0, one box with the system's caption, library freed.
    EXPECT_EQ(LibLoadChecked(strings(), "LIBOLD.DLL", version(1, 4).data()), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "");
    // This finds nothing only when no reference to the library is left, so the earlier checks in
    // this process must have released theirs too.
    EXPECT_EQ(GetModuleHandleA("LIBOLD.DLL"), nullptr);
}

TEST_F(LibCheck, CurrentDirectoryIsNotSearched)
{
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    std::string dir = qortest::FreshDir("cwdlib");
    // The copy needs a name of its own: LIBOK.DLL would be found in the fixture folder registered
    // for the suite, and the current directory would prove nothing.
    ASSERT_TRUE(CopyFileA((FixtureDir() + "LIBOK.DLL").c_str(), (dir + "CWDLIB.DLL").c_str(), FALSE));
    SetCurrentDirectoryA(dir.c_str());
    HINSTANCE library = LibLoadQuiet("CWDLIB.DLL");
    // Put back before the result is checked, so that later tests start from the usual directory
    // whatever happened.
    SetCurrentDirectoryA(previous);
    EXPECT_FALSE(NLSIsLoaded(library));
    LibFree(library);
}

} // namespace
