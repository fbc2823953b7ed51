// The view on the harness's X display, looked at and handled as a person
// would: a page with pictures in a frame, the frame resized by its corner,
// the scroll bar's arrow clicked and its thumb dragged.
#include "viewfixture.h"
#include "afxprint.h"
#include "dib.h"
#include "format.h"
#include "imagestreams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The picture the streams left in the result slot, given to `image` as the
// view's fetch does with each kind.
bool AttachDecoded(CMyImage* image, CDC* dc)
{
    // The slot holds one picture at a time and is empty when decoding failed; then the target
    // image is left untouched.
    CMyImage* decoded = decodedImageSlot.image;
    if (!decoded)
        return false;
    image->width = decoded->width;
    image->height = decoded->height;
    if (decodedImageSlot.kind == IMAGE_KIND_JPEG) {
        // The test and the view tell the kinds apart by this number: 1 for JPEG, 0 for GIF and 2
        // for the rest, here XBM. A JPEG's bitmap is a memory handle with a DIB in it, not a GDI
        // bitmap, so its palette can be made from it directly.
        image->bitmapKind = 1;
        image->bitmap = decoded->bitmap;
        // Ownership moves to the image. The slot must let go of what was handed over, or clearing
        // it later would reach a bitmap still in use; palette and bits are treated the same way
        // below.
        decoded->bitmap = nullptr;
        image->palette = new CPalette;
        Dib_createPalette((HGLOBAL)image->bitmap, image->palette);
    } else {
        // A BITMAPINFO declares just one colour, so the buffer is sized by hand for 256: 40 + 256
        // * 4 = 1064 bytes. The two-colour case uses the start of it.
        std::vector<BYTE> memory(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        BITMAPINFO* info = (BITMAPINFO*)memory.data();
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = decoded->width;
        info->bmiHeader.biHeight = decoded->height;
        info->bmiHeader.biPlanes = 1;
        if (decodedImageSlot.kind == IMAGE_KIND_GIF) {
            image->bitmapKind = 0;
            info->bmiHeader.biBitCount = 8;
            info->bmiHeader.biClrUsed = 256;
            PALETTEENTRY entries[256] = {};
            decoded->palette->GetPaletteEntries(0, 256, entries);
            // The two structures order their colours differently: RGBQUAD starts with blue,
            // PALETTEENTRY with red.
            for (int i = 0; i < 256; ++i)
                info->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
            image->palette = decoded->palette;
            decoded->palette = nullptr;
        } else {
            image->bitmapKind = 2;
            info->bmiHeader.biBitCount = 1;
            info->bmiHeader.biClrUsed = 2;
            // A 0 bit becomes the grey of the page's background and a 1 bit black; the pixel
            // checks in the first test count on these two colours.
            info->bmiColors[0] = RGBQUAD{192, 192, 192, 0};
            info->bmiColors[1] = RGBQUAD{0, 0, 0, 0};
        }
        // CBM_INIT fills the new bitmap from the decoded rows. The height is positive, so the rows
        // are stored bottom-up.
        image->bitmap = CreateDIBitmap(dc->m_hDC, &info->bmiHeader, CBM_INIT, decoded->bits, info, DIB_RGB_COLORS);
        // The raw rows stay with the image beside the bitmap made from them, and the first test
        // compares the screen with them.
        image->bits = decoded->bits;
        image->bitsSize = decoded->bitsSize;
        decoded->bits = nullptr;
        decoded->bitsSize = 0;
    }
    image->hasBitmap = 1;
    image->fetchResult = 0;
    return image->bitmap != nullptr;
}

// Adds a real, resizable window, readable fonts and decoded pictures to the view fixture, with
// helpers that wait for painting to end and read pixels from the screen.
class ViewOnScreen : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Set before the tests call Show. The overlapped style gives the frame the sizing border
        // whose corner is dragged later.
        frameStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        // Faces a reader would see: a serif text, sans-serif headings, a
        // fixed face for preformatted text.
        std::string settings;
        // Writes one font section per style. Heading1, for example, gets Liberation Sans, height
        // -26 and weight 700, while Preformatted gets Liberation Mono, height -16 and no weight
        // line, so its weight stays at the default.
        for (LPCSTR name : Style_names) {
            std::string style = name;
            bool fixed = style == "Preformatted" || style == "Example" || style == "Listing";
            bool heading = style.rfind("Heading", 0) == 0;
            settings += "[" + style + " Font]\r\nFaceName=" +
                        (fixed ? "Liberation Mono" : heading ? "Liberation Sans" : "Liberation Serif") +
                        "\r\nHeight=" + (style == "Heading1" ? "-26" : heading ? "-20" : "-16") + "\r\n" +
                        (heading ? "Weight=700\r\n" : "");
        }
        qortest::WriteFile(Document_settingsFile(), settings);
    }
    void TearDown() override
    {
        ViewTest::TearDown();
        DecodedImageSlot_clear();
    }
    // Each picture of the page decoded by its stream from the fixture files.
    void DecodePictures(CWinvindeDoc* doc)
    {
        // The view must be shown first, since its device context is used to make the bitmaps.
        // Pictures are attached behind the view's back, so the caller has to invalidate it
        // afterwards.
        std::string source = qortest::Env("QOR_SOURCE_DIR");
        struct File {
            const char* name;
            const char* format;
            std::string path;
        } files[] = {
            {"main87.gif", "image/gif", source + "/browser/document/tests/pictures/main87.gif"},
            {"pattern.xbm", "image/x-xbitmap", source + "/browser/document/tests/pictures/pattern.xbm"},
            {"baseline.jpg", "image/jpeg", source + "/platform/wecjlib/tests/fixtures/baseline.jpg"},
        };
        CClientDC dc(view);
        for (CHyperTextObj* e = doc->firstElement; e; e = e->next) {
            if (e->kind != ELEMENT_IMAGE)
                continue;
            CMyImage* image = (CMyImage*)e->object;
            for (const File& f : files) {
                std::string address = image->GetSource();
                // Compares the end of the address, as the page's address may stand before the file
                // name. The length is tested first because the unsigned subtraction would wrap for
                // a shorter address.
                if (address.size() < std::strlen(f.name) ||
                    address.compare(address.size() - std::strlen(f.name), std::string::npos, f.name) != 0)
                    continue;
                std::string data = qortest::ReadFile(qortest::WinPath(f.path));
                // A failed ASSERT leaves this method but not the test that called it; the count of
                // drawn pictures in the first test would still show the gap.
                ASSERT_FALSE(data.empty()) << f.path;
                Stream* s = Format_streamStack(Atom_for(f.format), Atom_for("www/inline_img"), nullptr, nullptr);
                ASSERT_TRUE(s) << f.format;
                // The whole file goes in as one block, and the slot is read once the stream has
                // been closed and freed. It is emptied into the image at once, before the next
                // picture's stream uses it.
                s->isa->put_block(s, data.data(), (int)data.size());
                s->isa->abort(s);
                s->isa->free(s);
                EXPECT_TRUE(AttachDecoded(image, &dc)) << f.name;
            }
        }
    }
    // The pass count is a running total, so the caller names the total to reach. The empty update
    // region shows that no paint is still pending.
    bool Settled(long passes)
    {
        return qortest::PumpUntil([&] { return Layout_stats().passes >= passes && !GetUpdateRect(view->m_hWnd, nullptr, FALSE); },
                                  5000);
    }
    // Lets the view settle, then waits until a second paint lays nothing out.
    void Quiet()
    {
        // The -1 forces at least one round. A round pumps messages for the full 150 ms, because
        // its condition is never true, and the loop ends when a round added no layout pass. Twenty
        // rounds, about three seconds, is the limit for a view that never settles.
        long passes = -1;
        for (int i = 0; i < 20 && passes != Layout_stats().passes; ++i) {
            passes = Layout_stats().passes;
            qortest::PumpUntil([] { return false; }, 150);
        }
    }
    COLORREF ScreenPixel(POINT client)
    {
        // Reads from the screen, not the window's own context, so a pixel hidden by another window
        // counts as what a person would see. The point is a copy, so the caller's is not changed.
        view->ClientToScreen(&client);
        HDC screen = GetDC(nullptr);
        COLORREF c = GetPixel(screen, client.x, client.y);
        ReleaseDC(nullptr, screen);
        return c;
    }
    SCROLLBARINFO VerticalBar()
    {
        // Windows requires the structure's size to be filled in before the call.
        SCROLLBARINFO info = {sizeof info};
        GetScrollBarInfo(view->m_hWnd, OBJID_VSCROLL, &info);
        return info;
    }
    static std::string At(long x, long y) { return std::to_string(x) + " " + std::to_string(y); }
    LineItem* RunStarting(const std::string& text)
    {
        // Returns the first run with this prefix, or null. The text is cut by its stored length,
        // so nothing depends on a closing null.
        for (LineItem* item : TextItems())
            if (std::string(item->text, item->length).rfind(text, 0) == 0)
                return item;
        return nullptr;
    }
};

TEST_F(ViewOnScreen, AFixturePageShowsRewrapsWhenResizedAndScrollsByArrowAndThumb)
{
    std::string page = qortest::ReadFile(qortest::WinPath(qortest::Env("QOR_SOURCE_DIR") +
                                                          "/browser/document/tests/pages/view.html"));
    ASSERT_FALSE(page.empty());
    CWinvindeDoc* doc = Build(page, "file:///fixture/view.html");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(Show(doc, 600, 460));
    DecodePictures(doc);
    view->Invalidate();
    ASSERT_TRUE(Settled(1));
    Quiet();
    ASSERT_FALSE(qortest::Screenshot("view-fixture-page").empty());

    // The link is drawn in the anchor colour where it was laid out.
    LineItem* link = RunStarting("link");
    ASSERT_TRUE(link);
    // Layout positions are measured on the page. Subtracting the scroll position turns them into
    // window positions for ScreenPixel.
    CPoint scroll = view->GetScrollPosition();
    int blue = 0;
    for (int dx = 0; dx < link->width; ++dx)
        for (int dy = 0; dy < link->height; ++dy)
            blue += ScreenPixel(CPoint(link->x + dx - scroll.x, link->y + dy - scroll.y)) == RGB(0, 0, 255);
    // Letters cover a small part of their box and their edges may be blended, so a modest number
    // of pure blue pixels is enough.
    EXPECT_GT(blue, 20);

    // The pictures are drawn where they were laid out, in their colours;
    // the linked JPEG in its frame.
    const COLORREF grey = RGB(192, 192, 192);
    int pictures = 0;
    for (const LineView& line : Lines())
        for (LineItem* item : line.items) {
            if (!item->image)
                continue;
            ++pictures;
            CMyImage* image = item->image;
            int inked = 0, total = 0, unlike = 0;
            PALETTEENTRY entries[256] = {};
            if (image->palette)
                image->palette->GetPaletteEntries(0, 256, entries);
            // Rows are padded to whole groups of 4 bytes. A picture 10 pixels wide takes (80 + 31)
            // / 32 * 4 = 12 bytes a row at 8 bits, and (10 + 31) / 32 * 4 = 4 at 1 bit.
            const int stride = (image->width * (image->bitmapKind == 0 ? 8 : 1) + 31) / 32 * 4;
            // Every second pixel both ways is enough and saves three quarters of the slow screen
            // reads. The total is counted in the loop header, so the continue below does not skip
            // it.
            for (int dy = 0; dy < image->height; dy += 2)
                for (int dx = 0; dx < image->width; dx += 2, ++total) {
                    // The picture starts 4 pixels inside its item on both axes; the room around it
                    // holds the link's frame.
                    COLORREF c = ScreenPixel(CPoint(item->x + 4 + dx - scroll.x, item->y + 4 + dy - scroll.y));
                    inked += image->bitmapKind == 2 ? c == RGB(0, 0, 0) : c != grey;
                    // A GIF or XBM shows its rows (bottom-up) exactly: its palette's colours, grey and black.
                    if (image->bitmapKind == 1 || !image->bits)
                        continue;
                    // The top line on the screen is the last row in memory: dy = 0 reads row
                    // height - 1.
                    const BYTE* row = (const BYTE*)image->bits + (size_t)(image->height - 1 - dy) * stride;
                    const PALETTEENTRY& e = entries[row[dx]];
                    // In a 1-bit row the leftmost pixel is the highest bit: dx = 10 lies in byte
                    // 1, shifted right by 7 - 2 = 5.
                    COLORREF want = image->bitmapKind == 0                 ? RGB(e.peRed, e.peGreen, e.peBlue)
                                    : (row[dx / 8] >> (7 - dx % 8)) & 1 ? RGB(0, 0, 0)
                                                                         : grey;
                    unlike += c != want;
                }
            // Whole-number percentages: more than 10 percent of an XBM's samples must be black,
            // and more than 80 percent of the other pictures' must differ from grey.
            EXPECT_GT(inked * 10, total * (image->bitmapKind == 2 ? 1 : 8)) << image->GetSource();
            EXPECT_EQ(unlike, 0) << image->GetSource();
            if (item->element->href) {
                EXPECT_EQ(ScreenPixel(CPoint(item->x + 2 - scroll.x, item->y + 10 - scroll.y)), RGB(0, 0, 255));
            }
        }
    // The checks above run only for items that carry an image, so a picture lost in layout would
    // pass unseen without this count.
    EXPECT_EQ(pictures, 3);

    // Narrower by its corner: the paragraph takes more lines.
    LineItem* paragraph = RunStarting("This paragraph");
    ASSERT_TRUE(paragraph);
    // The element is kept rather than the line item, because a new layout makes new items and the
    // lines are looked up afresh after the resize.
    CHyperTextObj* words = paragraph->element;
    auto linesOf = [&](CHyperTextObj* element) {
        int n = 0;
        for (LineItem* item : TextItems())
            n += item->element == element;
        return n;
    };
    const int wide = linesOf(words);
    const long before = Layout_stats().passes;
    CRect outer;
    frame->GetWindowRect(&outer);
    // Grabs the frame 2 pixels inside its corner. The last move returns to the starting height, so
    // the net change is 200 pixels of width.
    ASSERT_EQ(qortest::Xdotool("mousemove " + At(outer.right - 2, outer.bottom - 2) + " mousedown 1 mousemove " +
                               At(outer.right - 100, outer.bottom - 40) + " mousemove " +
                               At(outer.right - 200, outer.bottom - 2) + " mouseup 1"),
              0);
    // The drag arrives through the display's event queue, so the new size has to be waited for.
    // Asking for 150 of the 200 pixels leaves some slack.
    ASSERT_TRUE(qortest::PumpUntil(
        [&] {
            CRect now;
            frame->GetWindowRect(&now);
            return now.Width() < outer.Width() - 150;
        },
        5000));
    Quiet();
    EXPECT_GT(Layout_stats().passes, before);
    EXPECT_GT(linesOf(words), wide);
    ASSERT_FALSE(qortest::Screenshot("view-fixture-resized").empty());

    // One click on the lower arrow scrolls one line: a tenth of nine tenths of the window.
    view->SendMessage(WM_VSCROLL, SB_TOP);
    Quiet();
    ASSERT_TRUE(view->GetStyle() & WS_VSCROLL);
    CRect client;
    view->GetClientRect(&client);
    SCROLLBARINFO bar = VerticalBar();
    // The arrows are square (Wine's dxyLineButton does not say their size).
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    ASSERT_EQ(qortest::Xdotool("mousemove " + At((bar.rcScrollBar.left + bar.rcScrollBar.right) / 2,
                                                 bar.rcScrollBar.bottom - arrow / 2) +
                               " click 1"),
              0);
    EXPECT_TRUE(qortest::PumpUntil([&] { return view->GetScrollPosition().y != 0; }, 5000));
    // Leaves time for a second step to arrive, so the equality below also proves that a click
    // scrolls just once.
    qortest::PumpUntil([] { return false; }, 300);
    // For a window 400 pixels high: 400 * 9 / 10 = 360, and a tenth of that is 36.
    EXPECT_EQ(view->GetScrollPosition().y, client.Height() * 9 / 10 / 10);
    Quiet();
    ASSERT_FALSE(qortest::Screenshot("view-fixture-one-line-down").empty());

    // A page of 200 000 pixels: the thumb dragged three quarters down lands
    // there, far past what 16 bits can say.
    std::string tall = "<PRE>";
    // Gives 17,500 lines, so the page passes 200,000 pixels once a line is about 11.5 pixels high.
    for (int n = 0; n * 12 < 210000; ++n)
        tall += "line " + std::to_string(n) + "\n";
    CWinvindeDoc* tallDoc = Build(tall + "</PRE>", "file:///fixture/tall.html");
    ASSERT_TRUE(tallDoc);
    view->SetDocument(tallDoc);
    view->Invalidate();
    Quiet();
    ASSERT_GT(tallDoc->viewSize.cy, 200000);
    // The bar is read again because the thumb's size and place changed with the much taller page.
    bar = VerticalBar();
    const int trackTop = bar.rcScrollBar.top + arrow;
    const int trackBottom = bar.rcScrollBar.bottom - arrow;
    // The thumb's ends are given relative to the bar, so the bar's top is added to get a screen
    // position.
    const int thumbMiddle = bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    const int thumbLength = bar.xyThumbBottom - bar.xyThumbTop;
    const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    // The thumb's middle can travel the track's length less the thumb's own. With a track of 300
    // and a thumb of 20 that is 280, and three quarters down is trackTop + 10 + 210.
    const int target = trackTop + thumbLength / 2 + (trackBottom - trackTop - thumbLength) * 3 / 4;
    ASSERT_EQ(qortest::Xdotool("mousemove " + At(x, thumbMiddle) + " mousedown 1 mousemove " +
                               At(x, (thumbMiddle + target) / 2) + " mousemove " + At(x, target) + " mouseup 1"),
              0);
    view->GetClientRect(&client);
    // The furthest scroll position shows the page's end at the bottom of the window, hence the
    // client height is taken off.
    const long range = tallDoc->viewSize.cy - client.Height();
    const long expected = range * 3 / 4;
    // A scroll message carries the thumb's position in 16 bits, so a view that trusted it could
    // not get past 65535.
    EXPECT_TRUE(qortest::PumpUntil([&] { return view->GetScrollPosition().y > 65535; }, 5000));
    qortest::PumpUntil([] { return false; }, 300);
    const long landed = view->GetScrollPosition().y;
    // Page pixels covered by one pixel of thumb travel, rounded up. A range of 209,700 over 280
    // pixels gives 749, so the check below allows 2,247 either way.
    const long perPixel = range / (trackBottom - trackTop - thumbLength) + 1;
    EXPECT_NEAR(landed, expected, 3 * perPixel);
    Quiet();
    // Lines of that place of the page are drawn in the window.
    view->GetClientRect(&client);
    int inWindow = 0;
    // Counts the runs that lie wholly inside the window at the place where the thumb landed.
    for (LineItem* item : TextItems())
        if (item->y >= landed && item->y + item->height <= landed + client.Height())
            inWindow += std::string(item->text, item->length).rfind("line ", 0) == 0;
    EXPECT_GT(inWindow, 5);
    ASSERT_FALSE(qortest::Screenshot("view-tall-page-thumb").empty());
}

TEST_F(ViewOnScreen, PrintPreviewShowsThePagesAndItsButtonsTurnAndCloseThem)
{
    std::string page = qortest::ReadFile(qortest::WinPath(qortest::Env("QOR_SOURCE_DIR") +
                                                          "/browser/document/tests/pages/view.html"));
    ASSERT_FALSE(page.empty());
    // Wide top and bottom margins: the page needs more than one sheet.
    for (LPCSTR key : {"Top", "Bottom"})
        WritePrivateProfileStringA("Print Margins", key, "3.0\"", Document_settingsFile());
    // The margins join the font sections SetUp wrote to the same file, and must be there before
    // the preview lays out its pages. One inch each side leaves 6.5 of 8.5 inches for the text.
    for (LPCSTR key : {"Left", "Right"})
        WritePrivateProfileStringA("Print Margins", key, "1.0\"", Document_settingsFile());
    CWinvindeDoc* doc = Build(page, "file:///fixture/view.html");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(Show(doc, 600, 460));
    DecodePictures(doc);
    view->Invalidate();
    ASSERT_TRUE(Settled(1));
    Quiet();

    // SendMessage returns when the command has been handled, so the preview's state can be checked
    // at once.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(frame->InPrintPreview());
    CPreviewView* preview = frame->m_pPreviewState->pPreview;
    // Without a second page the Next button would have nowhere to go.
    ASSERT_GE(preview->m_pInfo->GetMaxPage(), 2u);
    qortest::PumpUntil([&] { return !GetUpdateRect(preview->m_hWnd, nullptr, FALSE); });
    ASSERT_FALSE(qortest::Screenshot("print-preview-page1").empty());
    CRect area;
    preview->GetClientRect(&area);
    // Leaves out the strip with the preview's buttons, so a button that changes its look cannot
    // make two pages seem different.
    area.top += 40;
    // Samples every third pixel row by row. Two results can be compared directly, because the area
    // stays the same between calls.
    auto picture = [&] {
        std::vector<COLORREF> pixels;
        HDC screen = GetDC(nullptr);
        CPoint corner = area.TopLeft();
        preview->ClientToScreen(&corner);
        for (int y = 0; y < area.Height(); y += 3)
            for (int x = 0; x < area.Width(); x += 3)
                pixels.push_back(GetPixel(screen, corner.x + x, corner.y + y));
        ReleaseDC(nullptr, screen);
        return pixels;
    };
    auto first = picture();
    // Ink on the paper: the page is drawn, not only the sheet.
    long dark = std::count_if(first.begin(), first.end(), [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100; });
    EXPECT_GT(dark, 20);
    // The page at its size on the paper: the rule runs across the room
    // between 1-inch margins, 6.5 of the paper's 8.5 inches.
    const int columns = (area.Width() + 2) / 3;
    // Each pair starts crossed over, so the first hit sets both ends. If no white is found,
    // paperLeft stays greater than paperRight and the ASSERT below stops the test.
    int paperLeft = columns, paperRight = -1, inkLeft = columns, inkRight = -1;
    for (size_t i = 0; i < first.size(); ++i) {
        int x = (int)(i % columns);
        if (first[i] == RGB(255, 255, 255)) {
            paperLeft = std::min(paperLeft, x);
            paperRight = std::max(paperRight, x);
        } else if (GetRValue(first[i]) < 100 && GetGValue(first[i]) < 100 && GetBValue(first[i]) < 100) {
            // Dark pixels count as ink only between the paper's edges found so far, which keeps
            // the border and shadow around the sheet out of the measure.
            if (x > paperLeft && x < paperRight) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    }
    ASSERT_GT(paperRight, paperLeft);
    // 6.5 of 8.5 inches is about 76 percent; 65 leaves room for the coarse sampling.
    EXPECT_GT((inkRight - inkLeft) * 100 / (paperRight - paperLeft), 65);

    // Clicks the button with the real pointer at its middle, so the test also proves that it is
    // visible and enabled.
    auto click = [&](UINT id) {
        CRect button;
        ::GetWindowRect(::GetDlgItem(preview->m_hWnd, id), &button);
        return qortest::Xdotool("mousemove " + At(button.CenterPoint().x, button.CenterPoint().y) + " click 1");
    };
    ASSERT_EQ(click(AFX_ID_PREVIEW_NEXT), 0);
    // The click comes from outside the program, so the page change is waited for, and then the
    // repaint, before the pixels are read.
    ASSERT_TRUE(qortest::PumpUntil([&] { return preview->CurrentPage() == 2; }));
    qortest::PumpUntil([&] { return !GetUpdateRect(preview->m_hWnd, nullptr, FALSE); });
    ASSERT_FALSE(qortest::Screenshot("print-preview-page2").empty());
    EXPECT_NE(picture(), first) << "page 2 looks unlike page 1";

    // The preview pointer must not be used after this click, since closing destroys that view.
    ASSERT_EQ(click(AFX_ID_PREVIEW_CLOSE), 0);
    ASSERT_TRUE(qortest::PumpUntil([&] { return !frame->InPrintPreview(); }));
    // The page's view is hidden while the preview is open and must be back once it has closed.
    EXPECT_TRUE(view->GetStyle() & WS_VISIBLE);
    ASSERT_FALSE(qortest::Screenshot("print-preview-closed").empty());
}

} // namespace
