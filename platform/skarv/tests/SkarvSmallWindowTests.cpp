// The library's own small windows, driven directly: the alert's layout, the
// popup menu's key labels, access keys and checks, and the file chooser's types.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/skarv/SkarvAlert.h"
#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvFileDialog.h"
#include "platform/skarv/SkarvPopupMenu.h"
#include "platform/skarv/SkarvText.h"

using namespace NSSkarv;
using namespace NSSkarvImpl;

namespace {

std::vector<std::u16string> Words(const std::u16string& text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\u2029') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// A surface the size of a small window, painted.
struct CPainted
{
    CPainted(CSmallWindow& window, int32_t width, int32_t height) : fPixels(size_t(width) * size_t(height))
    {
        fSurface = {fPixels.data(), width, height, width * 4};
        window.Paint(fSurface);
    }
    int Dark(const TIntRect& r) const
    {
        int dark = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if ((PixelSurface_Row(fSurface, y)[x] & 0xFFFFFF) < 0x404040)
                    ++dark;
        return dark;
    }
    std::vector<uint32_t> fPixels;
    PixelSurface fSurface{};
};

TAlertSpec Alert(const std::u16string& message)
{
    TAlertSpec spec{};
    spec.fKind = kAlertOneButton;
    spec.fIcon = kAlertIconNote;
    CopyToBuffer(spec.fMessage, 1024, message);
    CopyToBuffer(spec.fButton1, 1024, u"OK");
    return spec;
}

} // namespace

TEST(SkarvSmallWindows, AlertWrapsItsMessageByWordsIntoParagraphsAndGrowsToHoldIt)
{
    std::u16string first;
    for (int i = 0; i < 40; ++i)
        first += u"word" + ToU16(std::to_string(i)) + u" ";
    const std::u16string second = u"A second paragraph, after a paragraph break.";
    const std::u16string third = u"Then a third, after a line break.";
    const std::u16string long_word(120, u'x'); // wider than the column: cut, never lost
    const std::u16string message = first + u"\u2029" + second + u"\r\n" + third + u"\r" + long_word;
    CAlertWindow alert(Alert(message), 1);
    const std::vector<std::u16string>& lines = alert.Lines();
    std::u16string joined;
    for (const std::u16string& line : lines) {
        EXPECT_LE(TextWidth(line), CAlertWindow::kTextWidth) << ToUtf8(line);
        joined += line + u" ";
    }
    // Every word arrives, whole: the long word is the only one cut.
    std::vector<std::u16string> expected = Words(first + u" " + second + u" " + third);
    std::vector<std::u16string> got = Words(joined);
    ASSERT_GT(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::u16string>(got.begin(), got.begin() + long(expected.size())), expected);
    std::u16string rest;
    for (size_t i = expected.size(); i < got.size(); ++i)
        rest += got[i];
    EXPECT_EQ(rest, long_word);
    // Each paragraph starts a line of its own, after a blank one.
    for (const std::u16string& start : {second, third, long_word.substr(0, 4)}) {
        size_t at = 0;
        while (at < lines.size() && lines[at].rfind(start.substr(0, 4), 0) != 0)
            ++at;
        ASSERT_LT(at, lines.size()) << ToUtf8(start);
        ASSERT_GT(at, 0u);
        EXPECT_TRUE(lines[at - 1].empty()) << ToUtf8(start);
    }
    // The window grew to hold every line, and the last one is drawn above the buttons.
    EXPECT_GT(alert.Height(), CAlertWindow::kMinHeight);
    CPainted painted(alert, CAlertWindow::kWidth, alert.Height());
    const int32_t lastTop = 36 + int32_t(lines.size() - 1) * CAlertWindow::kLineHeight;
    EXPECT_GT(painted.Dark({CAlertWindow::kTextLeft, lastTop, CAlertWindow::kWidth, lastTop + 14}), 10);
    EXPECT_LE(lastTop + 14, alert.Height() - 36);
    // A short message keeps the smallest alert.
    EXPECT_EQ(CAlertWindow(Alert(u"Hello"), 1).Height(), CAlertWindow::kMinHeight);
}

TEST(SkarvSmallWindows, MenusShowTheirKeyEquivalents)
{
    auto key = [](char16_t c, uint32_t mask) {
        TMenuKey k{};
        k.fText[0] = c;
        k.fMask = mask;
        return k;
    };
    struct Case
    {
        TMenuKey key;
        std::u16string label;
    } cases[] = {
        {key(u'O', kModifierControl), u"Ctrl+O"}, {key(u's', kModifierControl | kModifierShift), u"Ctrl+Shift+S"},
        {key(u'1', kModifierAlt), u"Alt+1"},      {key(char16_t(kKeyF1 + 4), 0), u"F5"},
        {key(char16_t(kKeyDelete), 0), u"Del"},   {key(u'+', kModifierControl), u"Ctrl++"},
        {key(0, kModifierControl), u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyLabel(c.key), c.label) << ToUtf8(c.label);

    // The label stands at the right of its row; a row without a key has nothing there.
    std::vector<TMenuItem> items(2);
    for (TMenuItem& item : items) {
        item.fParentIndex = kMenuTopLevel;
        CopyToBuffer(item.fText, 256, u"Open");
        item.fFlags = kMenuItemEnabled;
    }
    items[0].fKey = key(u'O', kModifierControl);
    CPopupMenuWindow menu(items);
    const TIntPoint size = CPopupMenuWindow::Size(items);
    EXPECT_GT(size.x, TextWidth(u"Open") + 40 + TextWidth(u"Ctrl+O"));
    CPainted painted(menu, size.x, size.y);
    const int32_t labelLeft = size.x - 12 - TextWidth(u"Ctrl+O");
    EXPECT_GT(painted.Dark({labelLeft, 2, size.x - 12, 20}), 10);
    EXPECT_EQ(painted.Dark({labelLeft, 20, size.x - 12, 38}), 0);
}

TEST(SkarvSmallWindows, MenuItemsUnderlineTheirAccessKeyWhichChoosesThem)
{
    struct Case
    {
        std::u16string text;
        std::u16string shown;
        int32_t access;
    } cases[] = {
        {u"_Open\u2026", u"Open\u2026", 0},
        {u"Save _As\u2026", u"Save As\u2026", 5},
        {u"Delete", u"Delete", -1},
        {u"a__b", u"a_b", -1},
        {u"x_", u"x_", -1},
        {u"_a_b", u"ab", 0},
    };
    for (const Case& c : cases) {
        int32_t access = 7;
        EXPECT_EQ(ShownMenuText(c.text, &access), c.shown) << ToUtf8(c.text);
        EXPECT_EQ(access, c.access) << ToUtf8(c.text);
    }

    const auto menuOf = [](std::initializer_list<std::u16string> texts) {
        std::vector<TMenuItem> items;
        for (const std::u16string& text : texts) {
            TMenuItem item{};
            item.fParentIndex = kMenuTopLevel;
            CopyToBuffer(item.fText, 256, text);
            item.fFlags = kMenuItemEnabled;
            items.push_back(item);
        }
        return items;
    };
    // "_Open" paints as "Open" does but for a line under the "O"; no "_" is drawn.
    const std::vector<TMenuItem> plainItems = menuOf({u"Open"});
    const std::vector<TMenuItem> markedItems = menuOf({u"_Open"});
    const TIntPoint size = CPopupMenuWindow::Size(plainItems);
    EXPECT_EQ(CPopupMenuWindow::Size(markedItems).x, size.x);
    CPopupMenuWindow plainMenu(plainItems), markedMenu(markedItems);
    CPainted plain(plainMenu, size.x, size.y), marked(markedMenu, size.x, size.y);
    const int32_t underline = 2 + 3 + kTextHeight;
    int differing = 0;
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x)
            if (PixelSurface_Row(plain.fSurface, y)[x] != PixelSurface_Row(marked.fSurface, y)[x]) {
                ++differing;
                EXPECT_EQ(y, underline) << x;
                EXPECT_GE(x, 20);
                EXPECT_LT(x, 20 + TextWidth(u"O"));
            }
    EXPECT_GT(differing, 3);

    // A checked item shows its tick in the left margin.
    std::vector<TMenuItem> checkedItems = menuOf({u"Open"});
    checkedItems[0].fFlags |= kMenuItemChecked;
    CPopupMenuWindow checkedMenu(checkedItems);
    CPainted checked(checkedMenu, size.x, size.y);
    EXPECT_GT(checked.Dark({2, 2, 18, 20}), 8);
    EXPECT_EQ(plain.Dark({2, 2, 18, 20}), 0);

    // The access key chooses its item whatever its case; a disabled item's key does nothing.
    auto key = [](uint32_t code) { return CInputEvent{CInputEvent::kKeyDown, nullptr, 0, 0, 0, 0, code}; };
    std::vector<TMenuItem> items = menuOf({u"_Open", u"Save _As", u"_Close"});
    items[2].fFlags = 0;
    CPopupMenuWindow byKey(items);
    byKey.Key(key(u'c'));
    EXPECT_EQ(byKey.Answer(), -1);
    byKey.Key(key(u'A'));
    EXPECT_EQ(byKey.Answer(), 1);
}

TEST(SkarvSmallWindows, TheSaveDialogOffersItsTypesAndGivesTheNameTheChosenExtension)
{
    char folder[] = "/tmp/skarv-types-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::vector<TFileTypeDescription> types(3);
    const std::u16string descriptions[] = {u"WAV", u"AIFF", u"MIDI"};
    const std::u16string extensions[] = {u"wav", u"aif;aiff", u"*.mid"};
    for (size_t i = 0; i < 3; ++i) {
        CopyToBuffer(types[i].fDescription, 256, descriptions[i]);
        CopyToBuffer(types[i].fExtensions, 1025, extensions[i]);
    }
    auto key = [](uint32_t code) { return CInputEvent{CInputEvent::kKeyDown, nullptr, 0, 0, 0, 0, code}; };
    struct Case
    {
        const char* name;
        std::u16string typed;
        std::vector<uint32_t> keys;
        std::string file;
        int32_t type;
    } cases[] = {
        {"first type", u"loop", {}, "loop.wav", 0},
        {"next type", u"loop", {kKeyPageDown}, "loop.aif", 1},
        {"its own extension kept", u"loop.aiff", {}, "loop.aiff", 1},
        {"extension follows the type", u"loop.wav", {kKeyPageDown, kKeyPageDown}, "loop.mid", 2},
        {"from the name's type on", u"x.aiff", {kKeyPageDown}, "x.mid", 2},
        {"back round", u"loop", {kKeyPageUp}, "loop.mid", 2},
        {"the proposed name's type first", u"Loop 1.aif", {}, "Loop 1.aif", 1},
    };
    for (const Case& c : cases) {
        CFileChooserWindow chooser(CFileChooserWindow::kSave, folder, c.typed, types);
        for (uint32_t k : c.keys)
            chooser.Key(key(k));
        chooser.Key(key(kKeyReturn));
        EXPECT_EQ(chooser.Answer(), 1) << c.name;
        EXPECT_EQ(chooser.Result(), std::string(folder) + "/" + c.file) << c.name;
        EXPECT_EQ(chooser.TypeIndex(), c.type) << c.name;
    }
    rmdir(folder);
}
