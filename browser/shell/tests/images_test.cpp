// The pictures of a page as the browser program fetches them after layout:
// each kind built from its decoder's result, placeholders for what fails or
// waits, a picture decoded once and copied for every other use, the redraw
// timer, a right click that fetches one picture, and a load asked for
// while a picture trickles in, which cancels it and runs as it was asked.
#include "browsertest.h"
#include "doccache.h"
#include "http.h"
#include "imagestreams.h"
#include "loadstate.h"
#include "options.h"
#include "qorvdlres.h"
#include "services.h"
#include "sgml.h"
#include "winmem.h"

#include <cstring>
#include <functional>

namespace {

// Tests append further lines such as Redraw Time directly to this text, so those settings land in
// the same Main section.
const std::string autoload = Ini("Main", "Display Inline Images", "yes");

// Follows the element list from firstElement, so the tests can index the result in the order the
// pictures stand in the page. A null document gives an empty vector. Elements without an object
// are left out, which is what lets ImageOf dereference its result. The document still owns the
// elements.
std::vector<CHyperTextObj*> Pictures(CWinvindeDoc* doc)
{
    std::vector<CHyperTextObj*> found;
    for (CHyperTextObj* e = doc ? doc->firstElement : nullptr; e; e = e->next)
        if (e->kind == ELEMENT_IMAGE && e->object)
            found.push_back(e);
    return found;
}

// The cast is unchecked: it holds only for an element of kind ELEMENT_IMAGE with an object, which
// is what Pictures returns.
CMyImage* ImageOf(CHyperTextObj* element)
{
    return (CMyImage*)element->object;
}

// Whether the picture's bitmap is in the screen's format and shows its
// rows: 8-bit rows in the palette's colours, 1-bit ones grey and black.
::testing::AssertionResult ShowsItsRows(CMyImage* image)
{
    // Reads the bitmap back through GDI as 32-bit pixels and compares each one with the colour
    // worked out from the image's own bits, so the conversion to the screen's format is checked
    // and not just the presence of a handle.
    BITMAP info = {};
    if (!image->bitmap || !GetObjectA(image->bitmap, sizeof info, &info))
        return ::testing::AssertionFailure() << "no bitmap";
    HDC screen = GetDC(nullptr);
    const int screenBits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    const int w = image->width, h = image->height;
    std::vector<RGBQUAD> shown((size_t)w * h);
    BITMAPINFO out = {};
    // The negative height asks for rows from the top down, so pixel (x, y) is shown[y * w + x]. At
    // 32 bits a pixel the rows need no padding.
    out.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
    const int rows = GetDIBits(screen, (HBITMAP)image->bitmap, 0, h, shown.data(), &out, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (info.bmBitsPixel * info.bmPlanes != screenBits)
        return ::testing::AssertionFailure() << info.bmBitsPixel << " bits a pixel, the screen has " << screenBits;
    if (rows != h || !image->bits)
        return ::testing::AssertionFailure() << "rows " << rows;
    // Kind 0 is read as 8-bit rows with a palette and any other kind as 1-bit rows, so callers
    // must not pass a picture of kind 1.
    const bool eight = image->bitmapKind == 0;
    PALETTEENTRY entries[256] = {};
    if (eight && (!image->palette || !image->palette->GetPaletteEntries(0, 256, entries)))
        return ::testing::AssertionFailure() << "no palette";
    // DIB rows are padded to a multiple of 4 bytes. The GIF 9 pixels wide at 8 bits gives (72 +
    // 31) / 32 * 4 = 12 bytes, the XBM 37 pixels wide at 1 bit gives (37 + 31) / 32 * 4 = 8.
    const int stride = (w * (eight ? 8 : 1) + 31) / 32 * 4;
    const BYTE* bits = (const BYTE*)image->bits;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The stored rows run from the bottom up, while shown runs from the top down: for y =
            // 0 this is the last stored row, h - 1.
            const BYTE* row = bits + (size_t)(h - 1 - y) * stride;
            // In a 1-bit row the leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of
            // byte 1. A set bit is black, a clear one the grey 192.
            COLORREF want;
            if (eight)
                want = RGB(entries[row[x]].peRed, entries[row[x]].peGreen, entries[row[x]].peBlue);
            else
                want = (row[x / 8] >> (7 - x % 8)) & 1 ? RGB(0, 0, 0) : RGB(192, 192, 192);
            const RGBQUAD& got = shown[(size_t)y * w + x];
            if (RGB(got.rgbRed, got.rgbGreen, got.rgbBlue) != want)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

// A timer procedure has no parameter for caller data, so the step it runs is kept in a global.
std::function<bool()> g_during;
void CALLBACK DuringFetch(HWND, UINT, UINT_PTR id, DWORD)
{
    // Runs whenever a message loop dispatches the timer, including one inside a blocking load. A
    // step that returns false is tried again on the next tick; one that returns true has done its
    // work, and the timer and the step both go.
    if (g_during && g_during()) {
        KillTimer(nullptr, id);
        g_during = nullptr;
    }
}

class Images : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // The pictures are copied under prefixed names, the same ones Picture gives for the page's
        // markup and for the look-ups in the server's log.
        for (const char* name : {"plain1.gif", "pattern.xbm", "baseline.jpg"})
            qortest::WriteFile(ServerFolder("http_files") + "www\\" + prefix + name,
                               qortest::ReadFile(qortest::ProgramDir() + "pictures\\" + name));
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test before EndDuring, and the step holds references to that
        // test's locals. Clearing it first means a timer still ticking during the base class's
        // teardown finds nothing to call.
        g_during = nullptr;
        BrowserTest::TearDown();
    }
    std::string Picture(const char* name) { return prefix + name; }
    // Gives a full address on the slow server, while Picture gives a relative name that is
    // resolved against the page's own address.
    std::string Trickle(const std::string& path) { return Base("http_trickle") + path; }
    // Until no picture of the page waits for its fetch.
    bool Settled(DWORD waitMs = 10000)
    {
        // An empty queue alone is not enough: a fetch may be running, or its message may be posted
        // and not yet dispatched. The document is asked for on each pass because a load can
        // replace it. False means the time ran out.
        return qortest::PumpUntil([&] {
            CWinvindeDoc* doc = view->GetDocument();
            return doc && !fetchingImages && doc->pendingImages.IsEmpty() && !PostedFetch();
        }, waitMs);
    }
    bool PostedDeferred()
    {
        MSG msg;
        // PM_NOREMOVE leaves the message in the queue, so asking does not swallow the load that it
        // stands for.
        return PeekMessageA(&msg, view->m_hWnd, WM_VIEW_DEFERRED_LOAD, WM_VIEW_DEFERRED_LOAD, PM_NOREMOVE);
    }
    bool PostedFetch()
    {
        MSG msg;
        return PeekMessageA(&msg, view->m_hWnd, WM_VIEW_LOAD_INLINE_IMAGES, WM_VIEW_LOAD_INLINE_IMAGES, PM_NOREMOVE);
    }
    // A timer that runs `step` while a load or fetch blocks, until it returns true.
    void During(std::function<bool()> step)
    {
        g_during = std::move(step);
        // With no window, SetTimer ignores the id passed in and returns a new one, which EndDuring
        // needs to stop the timer.
        timer = SetTimer(nullptr, 0, 20, DuringFetch);
    }
    void EndDuring()
    {
        // If the step already returned true the timer is gone, and this call just fails without
        // effect.
        KillTimer(nullptr, timer);
        g_during = nullptr;
    }
    UINT_PTR timer = 0;
};

TEST_F(Images, EachKindIsBuiltAndWhatFailsShowsTheBrokenPicture)
{
    ASSERT_TRUE(Start("", autoload + "Redraw Time=0\r\n"));
    // One lie of each sort: HTML named .gif, an empty file, a GIF that
    // declares 30 000 x 30 000, a GIF cut short, and one dropped mid-reply.
    auto write = [&](const char* name, const std::string& data) {
        qortest::WriteFile(ServerFolder("http_files") + "www\\" + prefix + name, data);
    };
    write("html.gif", "<HTML><BODY>not a picture</BODY></HTML>");
    write("empty.gif", "");
    std::string gif = qortest::ReadFile(qortest::ProgramDir() + "pictures\\plain1.gif");
    // A 1 x 1 GIF whose screen and picture say 30 000 x 30 000.
    const unsigned char huge[] = {'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0x30, 0x75, 0x80, 0, 0, 0, 0, 0,
                                  0xff, 0xff, 0xff, 0x2c, 0, 0, 0, 0, 0x30, 0x75, 0x30, 0x75, 0, 2, 2, 0x44, 1, 0,
                                  0x3b};
    write("huge.gif", std::string((const char*)huge, sizeof huge));
    write("cut.gif", gif.substr(0, gif.size() / 2));
    // The order matters to the checks below: 0 to 2 are good pictures, 3 to 8 fail in different
    // ways, and 9 repeats picture 0.
    std::string page = ServePage("kinds.html",
                                 "<TITLE>Kinds</TITLE><IMG SRC=\"" + Picture("plain1.gif") + "\"><IMG SRC=\"" +
                                     Picture("pattern.xbm") + "\"><IMG SRC=\"" + Picture("baseline.jpg") +
                                     "\"><IMG SRC=\"" + Picture("missing.gif") + "\" ALT=\"gone\">"
                                     "<IMG SRC=" + Picture("html.gif") + "><IMG SRC=" + Picture("empty.gif") + "><IMG SRC=" +
                                     Picture("huge.gif") + "><IMG SRC=" + Picture("cut.gif") + ">"
                                     "<IMG SRC=\"" + Trickle("/drop/x.gif") + "\">"
                                     "<IMG SRC=\"" + Picture("plain1.gif") + "\">");
    ASSERT_TRUE(Load(page));
    ASSERT_TRUE(Settled());
    std::vector<CHyperTextObj*> pictures = Pictures(view->GetDocument());
    ASSERT_EQ(pictures.size(), 10u);

    struct Expect {
        int width, height, kind;
    };
    // In page order: the GIF is kind 0, the XBM kind 2 and the JPEG kind 1. Only kind 2 has no
    // palette.
    const Expect built[] = {{9, 1, 0}, {37, 11, 2}, {96, 64, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CMyImage* image = ImageOf(pictures[i]);
        EXPECT_TRUE(image->bitmap);
        EXPECT_EQ(image->hasBitmap, 1);
        EXPECT_EQ(image->fetchResult, 0);
        EXPECT_EQ(image->width, built[i].width);
        EXPECT_EQ(image->height, built[i].height);
        EXPECT_EQ(image->bitmapKind, built[i].kind);
        EXPECT_EQ(image->palette != nullptr, built[i].kind != 2);
        // Kind 1 is skipped because ShowsItsRows would read its rows as 1-bit ones.
        if (built[i].kind != 1)
            EXPECT_TRUE(ShowsItsRows(image));
    }
    for (size_t i = 3; i < 9; ++i) {
        SCOPED_TRACE(ImageOf(pictures[i])->GetSource());
        CMyImage* image = ImageOf(pictures[i]);
        EXPECT_FALSE(image->bitmap);
        EXPECT_EQ(image->hasBitmap, 1);   // failed: bitmap 111, not queued again
        // fetchResult is 0 only once a picture is built. A picture not yet tried has 1 here as
        // well, so hasBitmap is what tells a failure from a picture still to be fetched.
        EXPECT_EQ(image->fetchResult, 1);
        // The placeholder's size replaces whatever the file declared: huge.gif also ends at 32 x
        // 45.
        EXPECT_EQ(image->width, 32);
        EXPECT_EQ(image->height, 45);
    }
    // The second use of the GIF is a copy of the first, never a request.
    CMyImage* first = ImageOf(pictures[0]);
    CMyImage* again = ImageOf(pictures[9]);
    EXPECT_TRUE(again->bitmap);
    // Different handles and different bit memory of the same size show that the second use has its
    // own copy and does not share the first one's.
    EXPECT_NE(again->bitmap, first->bitmap);
    EXPECT_NE(again->bits, first->bits);
    EXPECT_EQ(again->bitsSize, first->bitsSize);
    EXPECT_TRUE(ShowsItsRows(again));
    EXPECT_EQ(Requests("http_files", "/" + Picture("plain1.gif")), 1);
    EXPECT_EQ(Requests("http_files", "/" + Picture("missing.gif")), 1);
    // A picture that fails must do so silently, so any message box counts as a failure and is
    // reported with its text.
    for (const qortest::Box& box : boxes->boxes)
        ADD_FAILURE() << box.caption << ": " << box.text;
    // The six failures must leave the shared load state idle, or the next load would start from
    // what they left behind.
    EXPECT_FALSE(loadBusy);
    EXPECT_EQ(inlineImageMark, 0);
    EXPECT_EQ(wantedFormat, nullptr);

    // Another page with the same pictures copies each kind from the cache.
    std::string other = ServePage("again.html", "<TITLE>Again</TITLE><IMG SRC=\"" + Picture("plain1.gif") +
                                                    "\"><IMG SRC=\"" + Picture("pattern.xbm") + "\"><IMG SRC=\"" +
                                                    Picture("baseline.jpg") + "\">");
    ASSERT_TRUE(Load(other));
    ASSERT_TRUE(Settled());
    std::vector<CHyperTextObj*> copies = Pictures(view->GetDocument());
    ASSERT_EQ(copies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CMyImage* image = ImageOf(copies[i]);
        EXPECT_TRUE(image->bitmap);
        EXPECT_EQ(image->bitmapKind, built[i].kind);
        EXPECT_EQ(image->width, built[i].width);
        EXPECT_EQ(image->height, built[i].height);
        if (built[i].kind != 1)
            EXPECT_TRUE(ShowsItsRows(image));
    }
    // This reads an element of the first page after the second has loaded, so it depends on the
    // first document staying alive.
    EXPECT_NE(ImageOf(copies[2])->bitmap, ImageOf(pictures[2])->bitmap);
    // The count covers both pages: still one request for each file.
    for (const char* name : {"plain1.gif", "pattern.xbm", "baseline.jpg"})
        EXPECT_EQ(Requests("http_files", "/" + Picture(name)), 1) << name;
}

TEST_F(Images, WithAutoloadOffARightClickFetchesThatPictureOnly)
{
    ASSERT_TRUE(Start("", Ini("Main", "Display Inline Images", "no")));
    std::string page = ServePage("off.html", "<TITLE>Off</TITLE><IMG SRC=\"" + Picture("plain1.gif") +
                                                 "\"><IMG SRC=\"" + Picture("pattern.xbm") + "\"><P><IMG SRC=\"" +
                                                 Picture("nothere.gif") + "\" ALT=\"words\">");
    ASSERT_TRUE(Load(page));
    ASSERT_TRUE(Settled());
    std::vector<CHyperTextObj*> pictures = Pictures(view->GetDocument());
    ASSERT_EQ(pictures.size(), 3u);
    for (CHyperTextObj* e : pictures) {
        // 0 means not tried yet, which keeps the picture open to a right click; the failed
        // pictures of the test above have 1.
        EXPECT_EQ(ImageOf(e)->hasBitmap, 0);   // bitmap 112: not loaded
        EXPECT_EQ(ImageOf(e)->fetchResult, 1);
    }
    EXPECT_EQ(Requests("http_files", "/" + Picture("plain1.gif")), 0);

    // Despite its name, displaySize is used as the picture's corner in the scrolled page. Taking
    // off the scroll position gives the client coordinates a mouse message carries, and 5 pixels
    // more lands inside the picture: a corner at y = 200 scrolled by 150 is clicked at 55.
    auto rightClick = [&](CHyperTextObj* e, UINT keys) {
        CPoint scrolled = view->GetScrollPosition();
        POINT corner = ImageOf(e)->displaySize;
        CPoint at(corner.x + 5 - scrolled.x, corner.y + 5 - scrolled.y);
        // SendMessage returns only when the click has been handled, and the checks after each
        // click rely on the fetch being finished by then.
        view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON | keys, MAKELPARAM(at.x, at.y));
    };
    // Ctrl asks the server about the picture without fetching it.
    rightClick(pictures[0], MK_CONTROL);
    EXPECT_EQ(Logged("http_files", "HEAD", "/" + Picture("plain1.gif")), 1);
    EXPECT_EQ(ImageOf(pictures[0])->hasBitmap, 0);

    rightClick(pictures[0], 0);
    EXPECT_TRUE(ImageOf(pictures[0])->bitmap);
    EXPECT_EQ(ImageOf(pictures[0])->fetchResult, 0);
    // The HEAD request above is not in this count; the 1 is the plain click's GET.
    EXPECT_EQ(Requests("http_files", "/" + Picture("plain1.gif")), 1);
    EXPECT_EQ(ImageOf(pictures[1])->hasBitmap, 0);
    EXPECT_EQ(Requests("http_files", "/" + Picture("pattern.xbm")), 0);
    // Fetching one picture must not switch the option on for the rest.
    EXPECT_FALSE(browserOptions.flags & OPT_INLINE_IMAGES);

    // A picture that fails keeps its ALT text; a second click does nothing.
    rightClick(pictures[2], 0);
    // The failed try moves hasBitmap from 0 to 1, and that is the state in which the second click
    // sends no request.
    EXPECT_EQ(ImageOf(pictures[2])->hasBitmap, 1);
    EXPECT_EQ(ImageOf(pictures[2])->fetchResult, 1);
    rightClick(pictures[2], 0);
    EXPECT_EQ(Requests("http_files", "/" + Picture("nothere.gif")), 1);
}

TEST_F(Images, RedrawTimeZeroRepaintsPerPictureAndOtherwiseOnTheTimer)
{
    struct Case {
        const char* redraw;
        int pictures;
    };
    for (const Case& c : {Case{"0", 4}, Case{"1.5", 8}}) {
        SCOPED_TRACE(c.redraw);
        ASSERT_TRUE(Start("", autoload + "Redraw Time=" + c.redraw + "\r\n"));
        std::string html = std::string("<TITLE>Paced</TITLE>");
        // Each address differs by setting and index. A repeated one would be copied from the first
        // picture without a request, and there would be no wait to measure.
        for (int i = 0; i < c.pictures; ++i)
            html += "<IMG SRC=\"" + Trickle("/wait/" + prefix + c.redraw + "_" + std::to_string(i) + ".gif") + "\">";
        std::string page = ServePage(std::string("paced") + c.redraw + ".html", html);
        // The hook is a plain function pointer, so its lambda cannot capture; statics are what it
        // can reach. They outlive the turn, hence the clear.
        static std::vector<double> layouts;
        layouts.clear();
        // Starts from a copy of the current hooks and replaces only laidOut, which passes the call
        // on, so the browser's own work after a layout still happens.
        ViewHooks hooks = *View_hooks();
        static void (*shipped)(CWinvindeDoc*);
        shipped = hooks.laidOut;
        hooks.laidOut = [](CWinvindeDoc* doc) {
            layouts.push_back(Shell_milliseconds());
            if (shipped)
                shipped(doc);
        };
        View_setHooks(&hooks);
        // The hook is in place before the load, so the first entry is the layout of the page
        // itself.
        ASSERT_TRUE(Load(page));
        ASSERT_TRUE(Settled(20000));
        for (CHyperTextObj* e : Pictures(view->GetDocument()))
            EXPECT_TRUE(ImageOf(e)->bitmap);
        ASSERT_FALSE(layouts.empty());
        if (std::string(c.redraw) == "0") {
            // The page, then once after each picture.
            EXPECT_EQ(layouts.size(), (size_t)c.pictures + 1);
        } else {
            // 8 pictures over about 3.2 s: the page, at most one repaint
            // each 1.5 s, and one at the end.
            EXPECT_GE(layouts.size(), 3u);
            // Repaints at about 1.5 s and 3.0 s, with the page before them and the final one at
            // about 3.2 s, make 4. Slower timing can merge the last two, which leaves 3.
            EXPECT_LE(layouts.size(), 4u);
            // Only gaps between timer repaints are checked: the one after the page's layout and
            // the one before the final repaint may be shorter. With 4 entries that is entry 2
            // against entry 1, with 3 entries none. 1400 leaves 100 ms of slack.
            for (size_t i = 2; i + 1 < layouts.size(); ++i)
                EXPECT_GE(layouts[i] - layouts[i - 1], 1400.0);
        }
        Stop();
    }
}

TEST_F(Images, ALinkFollowedWhileAPictureTricklesCancelsItAndLoadsAsAsked)
{
    ASSERT_TRUE(Start("", autoload));
    std::string target = ServePage("target.html", "<TITLE>Target</TITLE>Here.");
    std::string saved = dir + "saved.html";
    std::string post = Base("http_cases") + "/post";
    struct Case {
        const char* what;
        std::function<BOOL()> ask;
        std::function<void()> check;
        const char* box;  // text in the one box the request shows, or null
    };
    const Case cases[] = {
        {"a link",
         [&] { return view->LoadDocument(target.c_str(), FALSE, FALSE, 0, nullptr); },
         [&] { EXPECT_EQ(Shown(), target); }, nullptr},
        {"a lookahead",
         [&] {
             // The method is a global that is set back as soon as the call returns, while the load
             // itself runs later. The HEAD reaches the server only if the deferred load kept the
             // method it was asked with.
             requestMethod = REQUEST_HEAD;
             BOOL r = view->LoadDocument(target.c_str(), FALSE, FALSE, 0, nullptr);
             requestMethod = REQUEST_GET;
             return r;
         },
         [&] { EXPECT_EQ(Logged("http_files", "HEAD", "/" + prefix + "target.html"), 1); },
         "Server: "},  // the reply's head
        {"a save into a named file",
         [&] {
             // The name is a local that is gone when this step returns, so the file is written
             // only if the deferred load has its own copy of the name.
             CString file(saved.c_str());
             return view->LoadDocument(target.c_str(), TRUE, FALSE, 0, &file);
         },
         [&] { EXPECT_EQ(qortest::ReadFile(saved), "<TITLE>Target</TITLE>Here."); }, nullptr},
        {"a form's POST",
         [&] {
             // The buffer is static and so stays valid after the step returns, but the globals are
             // cleared before the deferred load runs. The POST has to go out with the body and
             // type that were set when it was asked for.
             static char body[] = "name=value&x=1";
             requestMethod = REQUEST_POST;
             postData = body;
             postContentType = "application/x-www-form-urlencoded";
             BOOL r = view->LoadDocument(post.c_str(), FALSE, TRUE, 0, nullptr);
             requestMethod = REQUEST_GET;
             postData = nullptr;
             postContentType.clear();
             return r;
         },
         [&] {
             EXPECT_EQ(Shown(), post);
             // The source text can be null, which must not reach the std::string constructor.
             std::string source = DocumentSource_text() ? DocumentSource_text() : "";
             EXPECT_NE(source.find("body=name=value&x=1"), std::string::npos) << source;
             EXPECT_NE(source.find("type=application/x-www-form-urlencoded"), std::string::npos);
         },
         nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string slow = "/slow" + std::to_string(n) + "_" + prefix + ".gif";
        // n goes up here, after the slow picture's name was made: the first case uses slow0,
        // after0 and trickling1. Fresh names in each case keep cached pictures and log counts of
        // earlier cases out of the checks.
        std::string after = Picture(("after" + std::to_string(n++) + ".gif").c_str());
        std::string page = ServePage("trickling" + std::to_string(n) + ".html",
                                     "<TITLE>Trickling</TITLE><IMG SRC=\"" + Trickle(slow) + "\"><IMG SRC=\"" + after +
                                         "\"><A HREF=\"" + target + "\">Target</A>");
        ASSERT_TRUE(Load(page));
        boxes->boxes.clear();
        BOOL asked = FALSE, deferred = FALSE;
        double when = 0;
        During([&] {
            // Waits until the server has logged the slow picture's request, so that the new load
            // interrupts a transfer under way and not one about to start.
            if (!fetchingImages || Logged("http_trickle", "GET", slow) == 0 || !loadBusy)
                return false;
            deferred = TRUE;
            when = Shell_milliseconds();
            asked = c.ask();
            return true;
        });
        // Without deferred this would be true at once, before the first fetch begins. The posted
        // message must be gone too, since it is what runs the deferred load.
        ASSERT_TRUE(qortest::PumpUntil([&] { return deferred && !fetchingImages && !PostedDeferred(); }, 10000));
        EndDuring();
        // The limit covers the cancelled fetch and the new load together, so waiting for the slow
        // picture to trickle to its end would break it.
        EXPECT_LT(Shell_milliseconds() - when, 3000.0);
        EXPECT_TRUE(asked);   // deferred
        c.check();
        // The page's other picture was dropped with the cancelled one.
        EXPECT_EQ(Requests("http_files", "/" + after), 0);
        EXPECT_EQ(cancelRequested, 0);
        EXPECT_EQ(requestMethod, REQUEST_GET);
        EXPECT_FALSE(loadBusy);
        ASSERT_EQ(boxes->boxes.size(), c.box ? 1u : 0u);
        if (c.box)
            EXPECT_NE(boxes->boxes[0].text.find(c.box), std::string::npos) << boxes->boxes[0].text;
    }
}

TEST_F(Images, AFetchAskedForDuringALoadWaitsForItsEnd)
{
    ASSERT_TRUE(Start("", autoload));
    std::string page = ServePage("waits.html", "<TITLE>Waits</TITLE><IMG SRC=\"" + Picture("plain1.gif") + "\">");
    ASSERT_TRUE(Load(page));
    ASSERT_TRUE(Settled());
    CWinvindeDoc* shown = view->GetDocument();
    CHyperTextObj* picture = Pictures(shown)[0];
    // Puts the picture back to its unfetched state by hand. Without the 0 in hasBitmap it would
    // still count as tried.
    ImageOf(picture)->DeleteBitmap();
    ImageOf(picture)->hasBitmap = 0;
    // Queued without posting a message, so nothing serves the queue until a load ends.
    shown->pendingImages.AddTail(picture);

    // A fetch posted for a page that is gone is not served.
    view->SendMessage(WM_VIEW_LOAD_INLINE_IMAGES, 0, (LPARAM)(shown + 1));
    // The message carried shown + 1, which is no document but just an address unlike the current
    // one. It can only be compared, and the queue must stay as it was.
    EXPECT_EQ(shown->pendingImages.GetCount(), 1);

    // During another page's load the fetch does nothing and the load's
    // state is left as it was; the load's end serves the queue.
    std::string slowPage = Base("http_trickle") + "/slowpage.html";
    // -1 is neither outcome of a fetch, so a step that did not run shows up in the check below.
    int outcome = -1;
    During([&] {
        if (!loadBusy)
            return false;
        CDC* dc = view->GetDC();
        outcome = InlineImage_fetch(picture, view, dc);
        view->ReleaseDC(dc);
        view->SendMessage(WM_VIEW_LOAD_INLINE_IMAGES, 0, (LPARAM)shown);
        // The load under way still owns this flag; a refused fetch that cleared it would make the
        // load look finished.
        EXPECT_EQ(loadBusy, 1);
        EXPECT_EQ(inlineImageMark, 0);
        // Ends the slow load, which is why Load returns false below and the first page, with its
        // picture, stays in the view.
        frame->SendMessage(WM_COMMAND, ID_CANCEL_TASK);
        return true;
    });
    EXPECT_FALSE(Load(slowPage));
    EndDuring();
    EXPECT_EQ(outcome, 1);
    // Checked before messages are pumped again: the fetch made during the load was refused, and
    // the queue is served only in the Settled call that follows.
    EXPECT_EQ(ImageOf(picture)->hasBitmap, 0);
    EXPECT_EQ(Requests("http_files", "/" + Picture("plain1.gif")), 1);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(ImageOf(picture)->bitmap);
    // The bitmap was deleted above, so there is no copy to take and the picture needs a second
    // request: 1 + 1 = 2.
    EXPECT_EQ(Requests("http_files", "/" + Picture("plain1.gif")), 2);
}

} // namespace
