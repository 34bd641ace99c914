// The kit's range and page controls driven through their messages: scroll
// bars, trackbars, progress bars, up-down arrows, tab strips and styled text.

#include <gtest/gtest.h>

#include <string>

#include "platform/controls/tests/ControlKitTestHost.h"

using namespace NSControls;
using namespace NSControls::NSTest;

namespace {

// The codes come in the order the parent received them. Other messages are left out, so WM_NOTIFY
// questions don't disturb the comparison.
std::vector<uint32_t> ScrollCodes(const CRecordingHost& host)
{
    std::vector<uint32_t> codes;
    for (const TNotice& n : host.fNotices)
        if (n.message == WM_HSCROLL || n.message == WM_VSCROLL)
            codes.push_back(n.low);
    return codes;
}

// The counterpart for WM_NOTIFY. The two lists are separate, so neither shows how notifications
// and scroll messages interleave.
std::vector<int32_t> NotifyCodes(const CRecordingHost& host)
{
    std::vector<int32_t> codes;
    for (const TNotice& n : host.fNotices)
        if (n.message == WM_NOTIFY)
            codes.push_back(n.notify);
    return codes;
}

// Range, page and position are set in one call, so the position is judged against the new range
// and page.
void SetRange(HWND bar, int32_t min, int32_t max, uint32_t page, int32_t pos)
{
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, min, max, page, pos, 0};
    SetScrollInfo(bar, SB_CTL, &info, true);
}

SCROLLINFO Info(HWND bar)
{
    // The size and the mask have to be filled in before the call; the mask names the fields to be
    // read back.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &info);
    return info;
}

// A full press and release, since the trackbar reports its step on the press and TB_ENDTRACK on
// the release. The top two bits of the release's lParam say that the key was down and is now going
// up.
void Key(HWND c, uint32_t key)
{
    SendMessage(c, WM_KEYDOWN, key, 1);
    SendMessage(c, WM_KEYUP, key, LPARAM(0xC0000001));
}

// Compares the pixels alone, so the canvases should have the same size for the answer to mean
// anything.
bool Differ(const CCanvas& a, const CCanvas& b) { return a.fPixels != b.fPixels; }

} // namespace

TEST(ControlKitScrollBar, KeepsItsRangeAndReportsWithoutMovingItsThumb)
{
    // The host is declared before the control in these tests and so is destroyed after it.
    CRecordingHost host;
    TControl bar = Make(host, u"SCROLLBAR", SBS_VERT, u"", {0, 0, 16, 200});
    // The last page of 10 in 0 to 99 begins at 99 - 10 + 1 = 90, so the 95 asked for is cut to 90.
    SetRange(bar.get(), 0, 99, 10, 95);
    SCROLLINFO info = Info(bar.get());
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 99);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(info.nPos, 90) << "the position stops where the last page begins";

    Press(bar.get(), 8, 4);              // the up arrow
    // The test sends the ticks itself instead of waiting. Eight ticks of 50 ms make 400 ms, enough
    // for exactly one repeat, so two SB_LINEUP are expected with the one from the press.
    for (int tick = 0; tick < 8; ++tick) // the first repeat waits 400 ms, then every 50 ms
        SendMessage(bar.get(), WM_TIMER, host.fTimers.back(), 0);
    Release(bar.get(), 8, 4);
    EXPECT_EQ(ScrollCodes(host), (std::vector<uint32_t>{SB_LINEUP, SB_LINEUP, SB_ENDSCROLL}));
    EXPECT_EQ(host.fNotices.front().message, uint32_t(WM_VSCROLL));
    EXPECT_EQ(SendMessage(bar.get(), SBM_GETPOS, 0, 0), 90) << "the parent moves the thumb, not the bar";
    // The capture must be free again after the release, or later mouse messages would still go to
    // the bar.
    EXPECT_EQ(host.fCapture, nullptr);

    host.fNotices.clear();
    Press(bar.get(), 8, 30); // the track above the thumb
    Release(bar.get(), 8, 30);
    Press(bar.get(), 8, 196); // the down arrow
    Release(bar.get(), 8, 196);
    // Both presses end before a tick is sent, so each gives one step and its end.
    EXPECT_EQ(ScrollCodes(host), (std::vector<uint32_t>{SB_PAGEUP, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));

    host.fNotices.clear();
    Key(bar.get(), VK_HOME);
    Key(bar.get(), VK_NEXT);
    // The return key isn't a scrolling key and must add nothing to the codes below.
    Key(bar.get(), VK_RETURN);
    EXPECT_EQ(ScrollCodes(host), (std::vector<uint32_t>{SB_TOP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}));
}

TEST(ControlKitScrollBar, DraggingTheThumbReportsTrackPositionsThenTheFinalOne)
{
    CRecordingHost host;
    TControl bar = Make(host, u"SCROLLBAR", SBS_HORZ, u"", {0, 0, 216, 16});
    // A signed range below zero: the track positions run from the minimum.
    SetRange(bar.get(), -1000, 999, 1000, -1000);
    Press(bar.get(), 20, 8); // on the thumb at the left end
    SendMessage(bar.get(), WM_MOUSEMOVE, MK_LBUTTON, At(60, 8));
    // Read in mid-drag: the track position has moved, while nPos keeps its old value until the
    // parent sets it.
    const SCROLLINFO during = Info(bar.get());
    // The pointer goes far beyond the bar's 216 pixels; the position must stop at the last page,
    // not run on.
    SendMessage(bar.get(), WM_MOUSEMOVE, MK_LBUTTON, At(400, 8));
    Release(bar.get(), 400, 8);
    EXPECT_EQ(ScrollCodes(host), (std::vector<uint32_t>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_GT(during.nTrackPos, -1000);
    EXPECT_LT(during.nTrackPos, 0);
    EXPECT_EQ(during.nPos, -1000);
    // Notice 2 is SB_THUMBPOSITION, after the two track reports. The message carries 16 bits of
    // the position, so the comparison is made in that size.
    EXPECT_EQ(int16_t(host.fNotices[2].code), int16_t(0)) << "the last page begins at 0";
}

TEST(ControlKitScrollBar, NothingToScrollOrDisabledReportsNothing)
{
    // Four ways to have nothing to scroll. A range of 0 to 9 is ten positions, so a page of 10
    // already shows them all.
    struct TCase
    {
        const char* name;
        int32_t max;
        uint32_t page;
        uint32_t arrows;
        bool enabled;
    } cases[] = {
        {"empty range", -1, 0, ESB_ENABLE_BOTH, true},
        {"page holds everything", 9, 10, ESB_ENABLE_BOTH, true},
        {"both arrows disabled", 99, 10, ESB_DISABLE_BOTH, true},
        {"control disabled", 99, 10, ESB_ENABLE_BOTH, false},
    };
    for (const TCase& c : cases) {
        CRecordingHost host;
        TControl bar = Make(host, u"SCROLLBAR", SBS_VERT, u"", {0, 0, 16, 200});
        // The row with a maximum of -1 gets a minimum of -1 too.
        SetRange(bar.get(), c.max < 0 ? -1 : 0, c.max, c.page, 0);
        if (c.arrows != ESB_ENABLE_BOTH)
            EnableScrollBar(bar.get(), SB_CTL, c.arrows);
        EnableControl(bar.get(), c.enabled);
        // The three heights hit the up arrow, the track and the down arrow of a bar 200 high.
        for (int32_t y : {4, 100, 196}) {
            Press(bar.get(), 8, y);
            Release(bar.get(), 8, y);
        }
        EXPECT_TRUE(ScrollCodes(host).empty()) << c.name;
    }
}

TEST(ControlKitTrackbar, KeysMoveTheThumbAndReportEachStep)
{
    // The rows start from position 50 in 0 to 100, where the automatic page is a fifth of the
    // range: 20, hence 30 and 70. The last two rows check that TBS_DOWNISLEFT turns the vertical
    // keys round and that the code follows the step: up goes to 51 and reports TB_LINEDOWN.
    struct TCase
    {
        uint32_t style;
        uint32_t key;
        int32_t pos;
        uint32_t code;
    } cases[] = {
        {0, VK_HOME, 0, TB_TOP},
        {0, VK_END, 100, TB_BOTTOM},
        {0, VK_PRIOR, 30, TB_PAGEUP},
        {0, VK_NEXT, 70, TB_PAGEDOWN},
        {0, VK_LEFT, 49, TB_LINEUP},
        {0, VK_DOWN, 51, TB_LINEDOWN},
        {TBS_DOWNISLEFT, VK_DOWN, 49, TB_LINEUP},
        {TBS_DOWNISLEFT | TBS_VERT, VK_UP, 51, TB_LINEDOWN},
    };
    for (const TCase& c : cases) {
        // A fresh host and bar for each row keep one key's notices and position out of the next.
        CRecordingHost host;
        TControl bar = Make(host, u"msctls_trackbar32", c.style, u"", {0, 0, 200, 30});
        SendMessage(bar.get(), TBM_SETRANGEMAX, 1, 100);
        SendMessage(bar.get(), TBM_SETPOS, 1, 50);
        Key(bar.get(), c.key);
        EXPECT_EQ(SendMessage(bar.get(), TBM_GETPOS, 0, 0), c.pos) << c.key;
        // The list holds the key's own two codes and nothing before them, so it also proves that
        // setting the range and the position by message reports nothing.
        EXPECT_EQ(ScrollCodes(host), (std::vector<uint32_t>{c.code, TB_ENDTRACK})) << c.key;
        EXPECT_EQ(host.fNotices.front().message, uint32_t((c.style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL));
    }
}

TEST(ControlKitTrackbar, MouseDragsTheThumbAndPagesTowardsAClick)
{
    CRecordingHost host;
    // With a margin of 8 at either end, 216 pixels leave a channel of 200. Over a range of 0 to
    // 200 one pixel is one position, and position p lies at pixel 8 + p.
    TControl bar = Make(host, u"msctls_trackbar32", 0, u"", {0, 0, 216, 30});
    SendMessage(bar.get(), TBM_SETRANGEMAX, 1, 200);
    Press(bar.get(), 8, 15); // the thumb at 0
    EXPECT_EQ(host.fFocus, bar.get());
    // The thumb was gripped at its centre, so moving to 108 means position 108 - 8 = 100.
    SendMessage(bar.get(), WM_MOUSEMOVE, MK_LBUTTON, At(108, 15));
    Release(bar.get(), 108, 15);
    ASSERT_EQ(ScrollCodes(host), (std::vector<uint32_t>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
    EXPECT_EQ(host.fNotices[0].code, 100u) << "the position rides in the high word";
    EXPECT_EQ(SendMessage(bar.get(), TBM_GETPOS, 0, 0), 100);

    host.fNotices.clear();
    // The thumb's centre is at 108, so the click lies after it and pages by 200 / 5 = 40. The
    // release comes before any tick, which leaves it at one page.
    Press(bar.get(), 200, 15);
    Release(bar.get(), 200, 15);
    EXPECT_EQ(ScrollCodes(host), (std::vector<uint32_t>{TB_PAGEDOWN, TB_ENDTRACK}));
    EXPECT_EQ(SendMessage(bar.get(), TBM_GETPOS, 0, 0), 140);
}

TEST(ControlKitProgressBar, FillsInProportionAndRunsAMarqueeOnlyWithItsStyle)
{
    CRecordingHost host;
    TControl bar = Make(host, u"msctls_progress32", 0, u"", {0, 0, 104, 16});
    SendMessage(bar.get(), PBM_SETRANGE, 0, MakeLParam(0, 1000));
    // Setting a position answers the one before: first 0, then 500. The 5000 is cut to 1000, as
    // the next line reads back.
    EXPECT_EQ(SendMessage(bar.get(), PBM_SETPOS, 500, 0), 0);
    EXPECT_EQ(SendMessage(bar.get(), PBM_SETPOS, 5000, 0), 500);
    EXPECT_EQ(SendMessage(bar.get(), PBM_GETPOS, 0, 0), 1000) << "clamped to the range";
    // Back to half for the painting. Half of the 104 pixels is 52, so 12 lies well inside the
    // filled part and 90 well outside it.
    SendMessage(bar.get(), PBM_SETPOS, 500, 0);
    CCanvas canvas(104, 16);
    canvas.Paint(bar.get());
    const uint32_t highlight = Rgb(gdi::GetSysColor(gdi::kColorHighlight));
    EXPECT_EQ(canvas.At(12, 8), highlight);
    EXPECT_NE(canvas.At(90, 8), highlight);

    // The same message is sent twice, without and with the style, so the style alone makes the
    // difference.
    SendMessage(bar.get(), PBM_SETMARQUEE, 1, 75);
    EXPECT_TRUE(host.fTimers.empty()) << "no marquee without PBS_MARQUEE";
    SetControlStyle(bar.get(), GetControlStyle(bar.get()) | PBS_MARQUEE);
    SendMessage(bar.get(), PBM_SETMARQUEE, 1, 75);
    ASSERT_EQ(host.fTimers.size(), 1u);
    // The two canvases are painted just before and just after a single tick.
    CCanvas first(104, 16), later(104, 16);
    first.Paint(bar.get());
    SendMessage(bar.get(), WM_TIMER, host.fTimers[0], 0);
    later.Paint(bar.get());
    EXPECT_TRUE(Differ(first, later)) << "the marquee moves on every tick";
}

TEST(ControlKitUpDown, StepsAskTheParentFirstAndRepeatWhileHeld)
{
    CRecordingHost host;
    // The last three numbers are the upper limit 3, the lower limit 0 and the position 2. The
    // height of 24 puts the up arrow in rows 0 to 11 and the down arrow in rows 12 to 23.
    HWND made = CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_WRAP, 0, 0, 13, 24, 7, 0, 0, nullptr, 3, 0, 2);
    ASSERT_NE(made, nullptr);
    TControl arrows(made);
    // The control wasn't made through Make, so it is given its host by hand before the first
    // press; the notices are read from there.
    arrows->SetHost(&host);
    Press(arrows.get(), 6, 3);           // up
    // Five ticks of 100 ms reach the 500 ms wait once, so with the step of the press there are two
    // steps: 2 to 3, then round to 0.
    for (int tick = 0; tick < 5; ++tick) // the first repeat waits 500 ms, then every 100 ms
        SendMessage(arrows.get(), WM_TIMER, host.fTimers.back(), 0);
    Release(arrows.get(), 6, 3);
    EXPECT_EQ(NotifyCodes(host), (std::vector<int32_t>{UDN_DELTAPOS, UDN_DELTAPOS}));
    EXPECT_EQ(host.fNotices[0].delta, 1);
    EXPECT_EQ(SendMessage(arrows.get(), UDM_GETPOS32, 0, 0), 0) << "2 + 1 is 3, + 1 wraps to the lower limit";
    EXPECT_EQ(ScrollCodes(host), (std::vector<uint32_t>{SB_THUMBPOSITION, SB_THUMBPOSITION, SB_ENDSCROLL}));

    host.fNotices.clear();
    // A non-zero answer to UDN_DELTAPOS stops the step before the position changes. From 0 an
    // accepted step down would wrap to 3, so reading 0 shows the refusal worked.
    host.fNotifyAnswer = 1; // the parent refuses
    Press(arrows.get(), 6, 20);
    Release(arrows.get(), 6, 20);
    EXPECT_EQ(host.fNotices[0].delta, -1);
    EXPECT_EQ(SendMessage(arrows.get(), UDM_GETPOS32, 0, 0), 0);
}

TEST(ControlKitTabs, AClickAsksThenSelectsAndTheRectanglesRoundTrip)
{
    CRecordingHost host;
    TControl tabs = Make(host, u"SysTabControl32", TCS_FOCUSNEVER, u"", {0, 0, 300, 200});
    // The index 99 lies past the end each time, so the tabs are appended in this order. The mask
    // names the text alone, which leaves the image at its default.
    for (const char16_t* title : {u"One", u"Two", u"Three"}) {
        TCITEMW item{TCIF_TEXT, 0, 0, const_cast<char16_t*>(title), 0, -1, 0};
        SendMessage(tabs.get(), TCM_INSERTITEMW, 99, LPARAM(reinterpret_cast<intptr_t>(&item)));
    }
    EXPECT_EQ(SendMessage(tabs.get(), TCM_GETITEMCOUNT, 0, 0), 3);
    // Inserting tabs selects none of them.
    EXPECT_EQ(SendMessage(tabs.get(), TCM_GETCURSEL, 0, 0), -1);
    SendMessage(tabs.get(), TCM_SETCURSEL, 0, 0);

    // Find the second tab by walking right from the first.
    int32_t x = 10;
    // Widths depend on the font, so the test searches instead of assuming a place. The first
    // clicks hit the tab already selected and report nothing, which is why one pair of notices is
    // expected for the whole walk. The bound of 300 ends the loop if no tab answers.
    while (x < 300 && SendMessage(tabs.get(), TCM_GETCURSEL, 0, 0) == 0) {
        Press(tabs.get(), x, 10);
        x += 5;
    }
    EXPECT_EQ(SendMessage(tabs.get(), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(NotifyCodes(host), (std::vector<int32_t>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(host.fFocus, nullptr) << "TCS_FOCUSNEVER";

    host.fNotices.clear();
    host.fNotifyAnswer = 1;
    // The click lands on the first tab. Asking is still recorded, but no TCN_SELCHANGE may follow
    // the refusal.
    Press(tabs.get(), 12, 10);
    EXPECT_EQ(SendMessage(tabs.get(), TCM_GETCURSEL, 0, 0), 1) << "a refused change keeps the tab";
    EXPECT_EQ(NotifyCodes(host), (std::vector<int32_t>{TCN_SELCHANGING}));

    gdi::TRect r{0, 0, 300, 200};
    // Shrinks the window rectangle to the display area; the second call, with 1, must undo it
    // exactly.
    SendMessage(tabs.get(), TCM_ADJUSTRECT, 0, LPARAM(reinterpret_cast<intptr_t>(&r)));
    EXPECT_GT(r.top, 10);
    SendMessage(tabs.get(), TCM_ADJUSTRECT, 1, LPARAM(reinterpret_cast<intptr_t>(&r)));
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 300);

    char16_t text[8];
    // A size of 4 includes the terminating zero, so three letters of "Three" fit.
    TCITEMW item{TCIF_TEXT, 0, 0, text, 4, 0, 0};
    SendMessage(tabs.get(), TCM_GETITEMW, 2, LPARAM(reinterpret_cast<intptr_t>(&item)));
    EXPECT_EQ(std::u16string(text), u"Thr");
    // 0xFFFF stands for -1 and clears the selection; the answer is the tab selected before. The
    // host still refuses changes here, which shows that selecting by message doesn't ask the
    // parent.
    EXPECT_EQ(SendMessage(tabs.get(), TCM_SETCURSEL, 0xFFFF, 0), 1);
    EXPECT_EQ(SendMessage(tabs.get(), TCM_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(SendMessage(tabs.get(), TCM_SETCURSEL, 3, 0), -1) << "beyond the tabs";
}

TEST(ControlKitStyledText, ReadsRichTextAsStyledRunsAndOtherTextAsItIs)
{
    struct TCase
    {
        const char* name;
        const char* in;
        std::u16string text;
        // Rows that leave this at 0 are read as Windows-1252, where the byte 0xE9 is é; 65001 is
        // UTF-8, in which a stray byte or a lead byte without its continuation becomes U+FFFD.
        uint32_t codePage{0};
    } cases[] = {
        {"destinations skipped",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\b Bold\\b0  "
         "plain\\par next}",
         u"Bold plain\nnext"},
        {"escapes", "{\\rtf1 caf\\'e9 \\{x\\} \\u8364? a\\~b\\tab c\\line d}", u"caf\u00e9 {x} \u20ac a\u00a0b\tc\nd"},
        {"ignorable group", "{\\rtf1 a{\\*\\unknown hidden}b}", u"ab"},
        {"plain text in Windows-1252", "caf\xe9 {\\b not rtf}\r\nline", u"caf\u00e9 {\\b not rtf}\nline"},
        {"empty", "", u""},
        {"unbalanced", "{\\rtf1 open {\\b bold", u"open bold"},
        {"cut escapes", "{\\rtf1 x\\'e", u"x"},
        {"UTF-8", "caf\xc3\xa9", u"caf\u00e9", 65001},
        {"broken UTF-8",
         "a\xff\xc3"
         "b",
         u"a\ufffd\ufffdb", 65001},
    };
    // Input that doesn't open as RTF keeps its braces and backslashes, though \r\n still becomes
    // \n. Broken RTF must yield the text read so far: an unclosed group keeps its words and an
    // escape cut short is dropped.
    for (const TCase& c : cases) {
        CRecordingHost host;
        TControl text = Make(host, u"RichEdit20W", ES_READONLY | ES_MULTILINE | WS_VSCROLL);
        // No flags, and the row's code page.
        SETTEXTEX how{0, c.codePage};
        EXPECT_EQ(SendMessage(text.get(), EM_SETTEXTEX, WPARAM(reinterpret_cast<uintptr_t>(&how)),
                              LPARAM(reinterpret_cast<intptr_t>(c.in))),
                  1)
            << c.name;
        EXPECT_EQ(TextOf(text.get()), c.text) << c.name;
    }
}

TEST(ControlKitStyledText, BoldShowsDifferentlyAndDeepOrLongTextStaysBounded)
{
    CRecordingHost host;
    SETTEXTEX how{0, 0};
    // The control lives just for one rendering, so nothing of one text can reach the next canvas.
    auto render = [&](const std::string& in, CCanvas& canvas) {
        TControl text = Make(host, u"RichEdit20W", ES_READONLY | ES_MULTILINE, u"", {0, 0, 200, 40});
        SendMessage(text.get(), EM_SETTEXTEX, WPARAM(reinterpret_cast<uintptr_t>(&how)),
                    LPARAM(reinterpret_cast<intptr_t>(in.c_str())));
        canvas.Paint(text.get());
    };
    CCanvas plain(200, 40), bold(200, 40), raw(200, 40);
    render("{\\rtf1 Loops}", plain);
    render("{\\rtf1 \\b Loops}", bold);
    render("Loops", raw);
    EXPECT_TRUE(Differ(plain, bold));
    // Identical pixels prove that the RTF header leaves neither a stray character nor a different
    // font behind.
    EXPECT_FALSE(Differ(plain, raw)) << "RTF without styles shows as the plain text";

    // Thousands of nested groups and a long text neither overflow nor hang.
    std::string deep = "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}');
    CCanvas canvas(200, 40);
    // The canvas isn't compared with anything: the check is that reading 100000 nested groups and
    // painting the result comes to an end without exhausting the stack.
    render(deep, canvas);
    TControl text = Make(host, u"RichEdit20W", ES_READONLY | ES_MULTILINE | WS_VSCROLL, u"", {0, 0, 200, 60});
    std::string lines;
    // 200 lines are far more than a height of 60 can show, so there is something to scroll.
    for (int i = 0; i < 200; ++i)
        lines += "line " + std::to_string(i) + "\n";
    SendMessage(text.get(), EM_SETTEXTEX, WPARAM(reinterpret_cast<uintptr_t>(&how)),
                LPARAM(reinterpret_cast<intptr_t>(lines.c_str())));
    CCanvas top(200, 60), scrolled(200, 60);
    top.Paint(text.get());
    // The wheel's movement rides in the high word; -120 is one notch towards the user, which
    // scrolls down.
    SendMessage(text.get(), WM_MOUSEWHEEL, MakeWParam(0, uint32_t(-120)), 0);
    scrolled.Paint(text.get());
    EXPECT_TRUE(Differ(top, scrolled)) << "the wheel scrolls long text";
    // The home key has to return to the very first view, so the new painting must match the one
    // made before the wheel turned.
    Key(text.get(), VK_HOME);
    CCanvas back(200, 60);
    back.Paint(text.get());
    EXPECT_FALSE(Differ(top, back));
}
