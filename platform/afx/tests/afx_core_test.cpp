// Strings, collections, run-time classes, geometry and files.
#include <gtest/gtest.h>

#include "afxwin.h"
#include "qortest.h"

#include <chrono>
#include <string>

// CString

struct SliceCase {
    const char* text;
    const char* op;
    // Operand b counts only for "Mid2". The other operations ignore it, and the spanning ones
    // ignore a as well, so those rows hold 0.
    int a;
    int b;
    const char* expected;
};

// Turns the operation name of a table row into the matching CString call. An unknown name yields
// "?", which no row expects, so a misspelled row fails instead of passing unnoticed.
static CString slice(const CString& s, const SliceCase& c)
{
    std::string op = c.op;
    if (op == "Mid2") return s.Mid(c.a, c.b);
    if (op == "Mid1") return s.Mid(c.a);
    if (op == "Left") return s.Left(c.a);
    if (op == "Right") return s.Right(c.a);
    // The character sets of the two spanning calls are fixed here, not in the table. "abcabxab"
    // stops at the x and gives "abcab"; "one, two" stops at the comma and gives "one".
    if (op == "SpanIncl") return s.SpanIncluding("abc");
    if (op == "SpanExcl") return s.SpanExcluding(" ,");
    return CString("?");
}

TEST(CStringTable, SlicesClampToTheString)
{
    // Out-of-range operands are clamped, not refused. Mid(3, 10) on "hello" gets the two
    // characters left, "lo". A start of -2 becomes 0 while the count stays 2, giving "he". A start
    // past the end gives an empty string, and so does a negative count for Right.
    const SliceCase cases[] = {
        {"hello", "Mid2", 1, 3, "ell"},
        {"hello", "Mid2", 3, 10, "lo"},
        {"hello", "Mid2", 9, 2, ""},
        {"hello", "Mid2", -2, 2, "he"},
        {"hello", "Mid1", 2, 0, "llo"},
        {"hello", "Mid1", 5, 0, ""},
        {"hello", "Left", 0, 0, ""},
        {"hello", "Left", 9, 0, "hello"},
        {"hello", "Right", 2, 0, "lo"},
        {"hello", "Right", 9, 0, "hello"},
        {"hello", "Right", -1, 0, ""},
        {"abcabxab", "SpanIncl", 0, 0, "abcab"},
        {"xab", "SpanIncl", 0, 0, ""},
        {"one, two", "SpanExcl", 0, 0, "one"},
        {"", "Mid2", 0, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(slice(CString(c.text), c), c.expected) << c.text << " " << c.op << " " << c.a << "," << c.b;
}

TEST(CStringTable, SearchesReportPositionsOrMinusOne)
{
    // find_char feeds both Find and ReverseFind, so "a/b/c" expects 1 from the front and 3 from
    // the back. The last column always searches for the set "/:", whatever find_char holds. An
    // empty substring is found at position 0, even in an empty text.
    struct Case {
        const char* text;
        int find_char;
        const char* find_sub;
        int expect_char, expect_sub, expect_reverse, expect_oneof;
    } cases[] = {
        {"a/b/c", '/', "b/", 1, 2, 3, 1},
        {"abc", 'x', "cd", -1, -1, -1, -1},
        {"", 'a', "", -1, 0, -1, -1},
        {"news:comp", ':', "news", 4, 0, 4, 4},
    };
    for (const auto& c : cases) {
        CString s(c.text);
        EXPECT_EQ(s.Find((char)c.find_char), c.expect_char) << c.text;
        EXPECT_EQ(s.Find(c.find_sub), c.expect_sub) << c.text;
        EXPECT_EQ(s.ReverseFind((char)c.find_char), c.expect_reverse) << c.text;
        EXPECT_EQ(s.FindOneOf("/:"), c.expect_oneof) << c.text;
    }
}

TEST(CStringTable, EditsAndComparisons)
{
    struct Case {
        const char* text;
        const char* upper;
        const char* trimmed;
        const char* reversed;
    } cases[] = {
        {"  Mixed Case \t\r\n", "  MIXED CASE \t\r\n", "Mixed Case", "\n\r\t esaC dexiM  "},
        {"\xe9t\xe9", "\xc9T\xc9", "\xe9t\xe9", "\xe9t\xe9"},   // code page 1252 letters
        {"", "", "", ""},
        {"   ", "   ", "", "   "},
    };
    for (const auto& c : cases) {
        // The edits work in place, so each gets its own copy of the text; with a single string the
        // trimmed text would be what gets reversed.
        CString u(c.text), t(c.text), r(c.text);
        // For the accented row, 0xE9 has to become 0xC9. A plain "C" locale toupper leaves bytes
        // above 127 alone and would fail here.
        u.MakeUpper();
        t.TrimLeft();
        t.TrimRight();
        r.MakeReverse();
        EXPECT_STREQ(u, c.upper);
        EXPECT_STREQ(t, c.trimmed);
        EXPECT_STREQ(r, c.reversed);
        // The stored length has to follow the trim. A string that only moved its terminator would
        // pass the text comparison above and fail this one.
        EXPECT_EQ(t.GetLength(), (int)strlen(c.trimmed));
    }
    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_TRUE(CString("abc") != CString("abd"));
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    EXPECT_TRUE(CString("a") < CString("b"));
}

TEST(CString, ConstructionAssignmentAndConcatenation)
{
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(empty, "");
    // The cast picks the constructor taking a C string. A null pointer there counts as an empty
    // text.
    EXPECT_STREQ(CString((LPCSTR)nullptr), "");
    EXPECT_STREQ(CString('x', 3), "xxx");
    EXPECT_STREQ(CString("abcdef", 3), "abc");

    CString s = "ab";
    s += 'c';
    s += "de";
    s += CString("f");
    EXPECT_STREQ(s, "abcdef");
    EXPECT_STREQ(CString("x") + "y" + 'z', "xyz");
    // With a char on the left the operator cannot be a member of CString, so this covers the free
    // operator for that order.
    EXPECT_STREQ('<' + CString("t") + '>', "<t>");

    s = s;   // self-assignment keeps the text
    EXPECT_STREQ(s, "abcdef");
    s = s.Mid(2);   // the source lies inside the string
    EXPECT_STREQ(s, "cdef");
    s += (LPCSTR)s;
    EXPECT_STREQ(s, "cdefcdef");
    s.SetAt(0, 'C');
    EXPECT_EQ(s[0], 'C');
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(CString, BufferAccessFormatAndResources)
{
    CString s;
    // GetBuffer(10) makes room for ten characters and the terminator. Writing through the pointer
    // does not change the stored length, so ReleaseBuffer must follow; without an argument it
    // measures up to the terminator, here 6.
    char* p = s.GetBuffer(10);
    lstrcpyA(p, "filled");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 6);
    // Asking for 0 characters keeps the present text and only gives write access. The terminator
    // put at index 3 cuts "filled" to "fil" once the buffer is released.
    p = s.GetBuffer(0);
    p[3] = 0;
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "fil");
    // This call sets the length to 2 at once, so the text can be read without a ReleaseBuffer in
    // between.
    s.GetBufferSetLength(2);
    EXPECT_STREQ(s, "fi");
    // An explicit length is taken as given instead of being measured, and leaves one character of
    // "fi".
    s.ReleaseBuffer(1);
    EXPECT_STREQ(s, "f");

    s.Format("%s=%d (%04x)", "key", -12, 0xBEEF);
    EXPECT_STREQ(s, "key=-12 (beef)");
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());

    // MAKEINTRESOURCEA makes a pointer whose upper bits are zero. The constructor must recognise
    // that form and load the string resource instead of reading memory at that address.
    CString title(MAKEINTRESOURCEA(AFX_IDS_APP_TITLE));   // the test program's string table
    EXPECT_STREQ(title, "Sample Program");
    EXPECT_FALSE(s.LoadString(54321));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, SingleCharacterAppendsAreLinear)
{
    // A million appends one character at a time: a string that copied itself
    // for each character would take minutes.
    auto start = std::chrono::steady_clock::now();
    CString s;
    for (int i = 0; i < 1000000; ++i)
        s += (char)('a' + i % 26);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(s.GetLength(), 1000000);
    // 999999 % 26 is 13, so the last character is 'n'. Checking it along with the length shows
    // that the growth lost no characters.
    EXPECT_EQ(s[999999], (char)('a' + 999999 % 26));
    EXPECT_LT(ms, 2000);
}

// Collections

class Item : public CObject {
public:
    explicit Item(int v) : value(v) {}
    int value;
};

// Joins the values of the list from head to tail. GetNext returns the element at pos and moves pos
// on, leaving null after the tail, which is why the loop has no step of its own. The cast is
// unchecked, so the list may hold only Item objects.
static std::string listText(CObList& list)
{
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out += std::to_string(((Item*)list.GetNext(pos))->value);
    return out;
}

TEST(CObListTable, EditsKeepOrderAndLinks)
{
    // The items live on the stack and the list keeps bare pointers to them. Removing an element
    // must therefore unlink it without deleting it.
    Item a(1), b(2), c(3), d(4);
    struct Step {
        const char* what;
        const char* expected;
    };
    CObList list(10);
    // Position of b, set by the "tail b" step and used by three later ones. It has to stay valid
    // while neighbours are added and removed, and must not be used again after "remove b".
    POSITION pb = nullptr;
    // The steps build on each other, so their order matters. Inserting d after b turns 312 into
    // 3124; with the head gone, c goes in before b and 124 becomes 1324.
    const Step steps[] = {{"tail a", "1"},   {"tail b", "12"},    {"head c", "312"}, {"after b d", "3124"},
                          {"remove head", "124"}, {"before b c", "1324"}, {"remove b", "134"}, {"remove tail", "13"}};
    for (const auto& s : steps) {
        std::string w = s.what;
        if (w == "tail a") list.AddTail(&a);
        else if (w == "tail b") pb = list.AddTail(&b);
        else if (w == "head c") list.AddHead(&c);
        else if (w == "after b d") list.InsertAfter(pb, &d);
        else if (w == "remove head") list.RemoveHead();
        else if (w == "before b c") list.InsertBefore(pb, &c);
        else if (w == "remove b") list.RemoveAt(pb);
        else if (w == "remove tail") list.RemoveTail();
        EXPECT_EQ(listText(list), s.expected) << w;
        // Item values are single digits, so the length of the expected text is also the expected
        // count.
        EXPECT_EQ(list.GetCount(), (int)strlen(s.expected)) << w;
    }
    // Walking backwards sees the same links.
    std::string back;
    for (POSITION pos = list.GetTailPosition(); pos;)
        back += std::to_string(((Item*)list.GetPrev(pos))->value);
    EXPECT_EQ(back, "31");
    // The list now holds a and c, so c is both the tail and index 1. Looking up a removed item or
    // an index outside 0 to 1 gives null.
    EXPECT_EQ(list.Find(&c), list.GetTailPosition());
    EXPECT_EQ(list.Find(&b), nullptr);
    EXPECT_EQ(list.FindIndex(1), list.GetTailPosition());
    EXPECT_EQ(list.FindIndex(2), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(CStringList, FindsByTextAndStartsAfterAPosition)
{
    CStringList list;
    list.AddTail("http://a/");
    POSITION second = list.AddTail("http://b/");
    list.AddTail("http://a/");
    POSITION first = list.Find("http://a/");
    EXPECT_EQ(first, list.GetHeadPosition());
    // The search begins with the node after the given position. If it included that node, it would
    // return first again and a loop over the matches would never advance.
    EXPECT_EQ(list.Find("http://a/", first), list.GetTailPosition());
    EXPECT_EQ(list.Find("http://c/"), nullptr);
    list.SetAt(second, "changed");
    EXPECT_STREQ(list.GetAt(second), "changed");
    EXPECT_STREQ(list.GetHead(), "http://a/");
}

TEST(CObArrayTable, InsertAtAndRemoveAt)
{
    Item x(7);
    struct Case {
        int size_before;
        int index;
        int count;
        int size_after;
        int first_x;   // where the inserted element lands
    } cases[] = {
        {0, 0, 1, 1, 0},
        {3, 1, 2, 5, 1},
        {3, 3, 1, 4, 3},
        {2, 5, 1, 6, 5},   // past the end: the array grows, the gap is null
        {0, 4, 2, 6, 4},
    };
    for (const auto& c : cases) {
        CObArray array;
        // The filler differs from both &x and null, so a shifted old element cannot be taken for
        // an inserted one or for a gap.
        Item filler(0);
        for (int i = 0; i < c.size_before; ++i)
            array.Add(&filler);
        array.InsertAt(c.index, &x, c.count);
        ASSERT_EQ(array.GetSize(), c.size_after) << c.index;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(array[c.first_x + i], &x);
        // Runs only when the index lies past the old size. For size 2 and index 5 it checks that
        // slots 2 to 4 are null.
        for (int i = c.size_before; i < c.index; ++i)
            EXPECT_EQ(array[i], nullptr) << "gap " << i;
        EXPECT_EQ(array.GetUpperBound(), c.size_after - 1);
    }
    CObArray array;
    for (int i = 0; i < 5; ++i)
        array.Add(&x);
    array.SetAt(2, nullptr);
    // Takes out indexes 1 and 2, the null among them, and closes the gap, leaving three elements.
    array.RemoveAt(1, 2);
    EXPECT_EQ(array.GetSize(), 3);
    array.RemoveAt(2, 10);   // a count past the end stops at the end
    EXPECT_EQ(array.GetSize(), 2);
    // A start index beyond the end removes nothing and is not an error.
    array.RemoveAt(5);
    EXPECT_EQ(array.GetSize(), 2);
    // Writing index 4 of a two-element array grows it to five; the skipped slots 2 and 3 become
    // null.
    array.SetAtGrow(4, &x);
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array[3], nullptr);
    array.SetSize(1);
    EXPECT_EQ(array.GetSize(), 1);
    array.SetSize(3);
    EXPECT_EQ(array[2], nullptr);   // shrinking forgot the old elements
}

TEST(CPtrArray, HoldsPointersAndGrows)
{
    CPtrArray array;
    int values[100];
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(array.Add(&values[i]), i);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(array.GetAt(i), &values[i]);
    CStringArray strings;
    strings.SetAtGrow(2, "two");
    // In a string array the skipped slots hold constructed empty strings, not null pointers.
    EXPECT_STREQ(strings[0], "");
    EXPECT_STREQ(strings[2], "two");
}

// Run-time classes

class CShape : public CObject {
    // Gives the class a run-time description without a creation function, so CreateObject returns
    // null for it.
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    // Adds a creation function to the run-time description. It needs a default constructor, since
    // CreateObject passes no arguments.
    DECLARE_DYNCREATE(CCircle)
public:
    int radius = 5;
};
// The second name links this class to its base. IsDerivedFrom and IsKindOf follow these links, so
// a wrong base here would break the kind checks for CDisc too.
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CDisc : public CCircle {
    DECLARE_DYNCREATE(CDisc)
};
IMPLEMENT_DYNCREATE(CDisc, CCircle)

TEST(RuntimeClassTable, KindsAndDynamicCreation)
{
    struct Case {
        CRuntimeClass* cls;
        const char* name;
        bool creatable;
        // This flag and the next are compared only for rows whose class can be created, because
        // IsKindOf needs an object.
        bool is_shape;
        bool is_circle;
    } cases[] = {
        {RUNTIME_CLASS(CShape), "CShape", false, true, false},
        {RUNTIME_CLASS(CCircle), "CCircle", true, true, true},
        {RUNTIME_CLASS(CDisc), "CDisc", true, true, true},
        {RUNTIME_CLASS(CObList), "CObList", false, false, false},
        {RUNTIME_CLASS(CFrameWnd), "CFrameWnd", true, false, false},
        {RUNTIME_CLASS(CWnd), "CWnd", true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.cls->m_lpszClassName, c.name);
        // The lookup by name must return the very same descriptor, both for classes of this test
        // and for those of the library.
        EXPECT_EQ(CRuntimeClass::FromName(c.name), c.cls) << c.name;
        EXPECT_TRUE(c.cls->IsDerivedFrom(RUNTIME_CLASS(CObject))) << c.name;
        CObject* made = c.cls->CreateObject();
        EXPECT_EQ(made != nullptr, c.creatable) << c.name;
        if (made) {
            EXPECT_EQ(made->GetRuntimeClass(), c.cls) << c.name;
            EXPECT_EQ(made->IsKindOf(RUNTIME_CLASS(CShape)), c.is_shape) << c.name;
            EXPECT_EQ(made->IsKindOf(RUNTIME_CLASS(CCircle)), c.is_circle) << c.name;
            delete made;
        }
    }
    EXPECT_EQ(CRuntimeClass::FromName("CNothing"), nullptr);
    CObject* circle = RUNTIME_CLASS(CCircle)->CreateObject();
    EXPECT_EQ(((CCircle*)circle)->radius, 5);   // constructed, not just allocated
    // Kinds are followed from a class up to its bases. A circle is a shape, but not a disc.
    EXPECT_FALSE(circle->IsKindOf(RUNTIME_CLASS(CDisc)));
    delete circle;
}

// Geometry

TEST(Geometry, RectanglesPointsAndSizes)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    // The centre is halfway between the edges: (10 + 110) / 2 = 60 and (20 + 70) / 2 = 45.
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    // The left and top edges belong to the rectangle, the right and bottom ones do not.
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 70)));
    CRect moved = r + CPoint(5, -5);
    EXPECT_EQ(moved, CRect(15, 15, 115, 65));
    // An intersection takes the larger left and top and the smaller right and bottom; the union
    // below does the opposite.
    CRect inter = r & CRect(100, 0, 200, 30);
    EXPECT_EQ(inter, CRect(100, 20, 110, 30));
    EXPECT_EQ(r | CRect(0, 0, 1, 1), CRect(0, 0, 110, 70));
    CRect flipped(5, 5, 1, 1);
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(1, 1, 5, 5));
    // Each side moves outwards, so the width grows by 2 and the height by 4.
    r.InflateRect(1, 2);
    EXPECT_EQ(r, CRect(9, 18, 111, 72));
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_EQ(CPoint(3, 4) - CPoint(1, 1), CSize(2, 3));
    EXPECT_EQ(CSize(1, 2) + CSize(3, 4), CSize(4, 6));
    // The two coordinates are packed as 16-bit words and must be sign-extended. Without that, -3
    // would come back as 65533.
    EXPECT_EQ(CPoint((DWORD)MAKELONG(-3, 7)), CPoint(-3, 7));
}

// Files

TEST(CFile, ReadsWritesSeeksAndReportsFailures)
{
    // The directory is used as a plain prefix for file names, so it must end with a separator.
    std::string dir = qortest::FreshDir("afx_file");
    std::string path = dir + "data.bin";
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_TRUE(f.Write("0123456789", 10));
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.Seek(4, CFile::begin), 4);
    // Zero-filled, so that the three bytes read below end in a terminator and can be compared as
    // text.
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "456");
    EXPECT_EQ(f.Seek(-2, CFile::end), 8);
    EXPECT_EQ(f.Read(buf, 8), 2u);   // short read at the end
    EXPECT_EQ(f.Read(buf, 8), 0u);
    // 7 is none of the three seek origins. The call reports -1.
    EXPECT_EQ(f.Seek(0, 7), -1);
    EXPECT_STREQ(f.GetFileName(), "data.bin");
    f.Close();
    // After Close, reads return 0 and writes return FALSE, so the object can be used again with
    // another Open.
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Read(buf, 1), 0u);
    EXPECT_FALSE(f.Write("x", 1));

    CFile keep;   // modeNoTruncate keeps the contents
    ASSERT_TRUE(keep.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(keep.GetLength(), 10u);
    keep.Close();

    CFileException error;
    EXPECT_FALSE(f.Open((dir + "missing.txt").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    // A missing directory is told apart from a missing file. The same exception object is passed
    // again, so its cause and file name must be overwritten; the message below names this second
    // path.
    EXPECT_FALSE(f.Open((dir + "no\\such\\dir\\x").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);

    {
        // Collects the message boxes so that no window waits for an answer.
        qortest::FunnelRecorder funnel;
        error.ReportError();
        ASSERT_EQ(funnel.boxes.size(), 1u);
        EXPECT_EQ(funnel.boxes[0].text, dir + "no\\such\\dir\\x contains an invalid path.");
        EXPECT_TRUE(funnel.boxes[0].type & MB_ICONEXCLAMATION);
    }

    // Both file objects are closed by now; an open handle without delete sharing would make the
    // rename fail. The second Remove fails because the file is already gone.
    EXPECT_TRUE(CFile::Rename(path.c_str(), (dir + "b.bin").c_str()));
    EXPECT_TRUE(CFile::Remove((dir + "b.bin").c_str()));
    EXPECT_FALSE(CFile::Remove((dir + "b.bin").c_str()));
}
