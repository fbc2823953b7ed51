/*
 * Runs a real view in a frame window and turns what it draws into pixels and line items that tests
 * can examine. SetUp fixes the options and fonts and measures a character. Show then creates the
 * frame on its first call and reuses it afterwards, and Paint draws into a memory bitmap and
 * copies it into a Canvas. Lines, TextItems and RunOf read the lines the view holds after a
 * layout, so they need a Paint first. The items they return still belong to the view and die with
 * its next layout or change of page.
 */
#include "viewfixture.h"

#include <algorithm>

COLORREF Canvas::At(int x, int y) const
{
    // A point outside gives CLR_INVALID, which no RGB value equals, so Count accepts rectangles
    // that reach past the canvas.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return CLR_INVALID;
    return pixels[(size_t)y * width + x];
}

int Canvas::Count(COLORREF colour, const RECT& rect) const
{
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            n += At(x, y) == colour;
    return n;
}

RECT Canvas::Bounds(COLORREF colour) const
{
    // Starts inside out, so the first match sets all four sides. Right and bottom are exclusive: a
    // single pixel at (3, 5) gives 3, 5, 4, 6. Without a match the right side stays at -1 and the
    // box is emptied.
    RECT box = {width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (At(x, y) == colour) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    if (box.right < 0)
        SetRectEmpty(&box);
    return box;
}

void ViewTest::SetUp()
{
    DocumentTest::SetUp();
    // Taken after the base class has set up and put back in TearDown, so a test may change the
    // global options freely.
    savedOptions_ = browserOptions;
    browserOptions.flags = 0;
    browserOptions.anchorColor = RGB(0, 0, 255);
    // Every style in one fixed-pitch face, so that widths are counts of characters.
    std::string settings;
    for (LPCSTR name : Style_names)
        settings += std::string("[") + name + " Font]\r\nFaceName=Liberation Mono\r\nHeight=-13\r\n";
    qortest::WriteFile(Document_settingsFile(), settings);
    HDC screen = GetDC(nullptr);
    // The same face and height as in the settings above. A negative height asks for the character
    // height without internal leading.
    HFONT font = CreateFontA(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, PROOF_QUALITY, 0, "Liberation Mono");
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size;
    GetTextExtentPoint32A(screen, "M", 1, &size);
    // A font must be out of the DC before it is deleted.
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    charWidth = size.cx;
    charHeight = size.cy;
    Layout_resetStats();
}

void ViewTest::CloseView()
{
    if (frame)
        frame->DestroyWindow();   // the frame and the view delete themselves
    frame = nullptr;
    view = nullptr;
}

void ViewTest::TearDown()
{
    // The view goes before the base class tears down, while the documents it may still be attached
    // to exist.
    CloseView();
    browserOptions = savedOptions_;
    DocumentTest::TearDown();
}

CWinvindeDoc* ViewTest::Build(const std::string& html, LPCSTR address)
{
    return BuildPage(html, address);
}

CWinvindeView* ViewTest::Show(CWinvindeDoc* doc, int width, int height)
{
    if (!frame) {
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CWinvindeView);
        // The view has a border of one pixel on each side.
        CRect outer(0, 0, width + 2, height + 2);
        AdjustWindowRectEx(&outer, frameStyle, FALSE, 0);
        outer.OffsetRect(-outer.left, -outer.top);
        if (!frame->Create(nullptr, "View", frameStyle, outer, nullptr, nullptr, 0, &context)) {
            ADD_FAILURE() << "no frame";
            if (!frame->m_hWnd)
                delete frame;
            frame = nullptr;
            return nullptr;
        }
        view = (CWinvindeView*)frame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        if (!view)
            return nullptr;
        frame->SetActiveView(view);
        // No document template starts this view, so the call is made by hand. It sets the mapping
        // mode, which CScrollView needs before it can prepare a DC.
        view->OnInitialUpdate();
    }
    // The size is set first, so the page's first layout already happens at the wanted size.
    Resize(width, height);
    view->SetDocument(doc);
    return view;
}

void ViewTest::Resize(int width, int height)
{
    CRect outer(0, 0, width + 2, height + 2);
    // Works outwards from the client area: view border, then frame. A plain pop-up adds nothing,
    // so 400 x 400 needs a window of 402 x 402. Scroll bars still take their share from inside.
    AdjustWindowRectEx(&outer, frame->GetStyle(), FALSE, 0);
    frame->SetWindowPos(nullptr, 0, 0, outer.Width(), outer.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    frame->RecalcLayout();
}

Canvas ViewTest::Paint()
{
    Canvas canvas;
    CRect client;
    view->GetClientRect(&client);
    // A bitmap cannot have a side of 0, so an empty client area is painted on one pixel.
    canvas.width = std::max<LONG>(client.Width(), 1);
    canvas.height = std::max<LONG>(client.Height(), 1);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = canvas.width;
    // A negative height stores the top row first, so row y of the bits is row y of the canvas.
    info.bmiHeader.biHeight = -canvas.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    RECT all = {0, 0, canvas.width, canvas.height};
    FillRect(memory, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    CDC dc;
    dc.Attach(memory);
    // Restoring the saved state takes out the fonts and the origin the view leaves in the DC.
    int saved = dc.SaveDC();
    view->OnPrepareDC(&dc);
    view->OnDraw(&dc);
    dc.RestoreDC(saved);
    dc.Detach();
    // GDI may batch drawing calls. They must be finished before the bits are read directly.
    GdiFlush();
    // Rows are padded to four bytes: a width of 250 takes 750 bytes, stored as 752.
    const int stride = (canvas.width * 3 + 3) & ~3;
    canvas.pixels.resize((size_t)canvas.width * canvas.height);
    for (int y = 0; y < canvas.height; ++y) {
        const BYTE* row = (const BYTE*)bits + (size_t)y * stride;
        // The bytes of a 24-bit pixel lie in the order blue, green, red.
        for (int x = 0; x < canvas.width; ++x)
            canvas.pixels[(size_t)y * canvas.width + x] = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    return canvas;
}

std::vector<LineView> ViewTest::Lines() const
{
    std::vector<LineView> lines;
    for (LineNode* node = view ? view->lineList : nullptr; node; node = node->next) {
        // A node without items gives no LineView, so the result can be shorter than the list.
        if (!node->line)
            continue;
        LineView line{node->top, node->bottom, {}};
        for (LineItem* item = node->line; item; item = item->next)
            if (item->kind != LINE_ITEM_EMPTY)
                line.items.push_back(item);
        lines.push_back(line);
    }
    return lines;
}

std::vector<LineItem*> ViewTest::TextItems() const
{
    std::vector<LineItem*> items;
    for (const LineView& line : Lines())
        for (LineItem* item : line.items)
            if (item->text)
                items.push_back(item);
    return items;
}

LineItem* ViewTest::RunOf(const std::string& text) const
{
    for (LineItem* item : TextItems()) {
        std::string run(item->text, item->length);
        if (run == text || run == text + " ")
            return item;
    }
    return nullptr;
}
