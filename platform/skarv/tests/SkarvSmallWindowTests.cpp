// The library's own small windows, driven directly: the alert's layout, the
// popup menu's key labels, access keys and checks, and the file chooser's types.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/UTF8.h"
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

// A long title (as long as the program's longest, with device names in it) wraps as the message
// does: every word arrives within the column, each of its lines is drawn, and the message starts
// below its last line without touching it, the alert growing to hold both.
TEST(SkarvSmallWindows, AlertWrapsALongTitleAndPutsTheMessageBelowIt)
{
    const std::u16string title = u"Your last used audio device \u201CTavorin Output\u201D couldn\u2019t be found. "
                                 u"Tavorin will use \u201CTavorin Output (2).\u201D";
    const std::u16string message = u"If you want to use the previously selected device, make sure that it is "
                                   u"connected and turned on.";
    TAlertSpec spec = Alert(message);
    CopyToBuffer(spec.fTitle, 1024, title);
    TAlertSpec bare = Alert(u"");
    CopyToBuffer(bare.fTitle, 1024, title);
    CAlertWindow alert(spec, 1);
    CAlertWindow titleOnly(bare, 1);

    const std::vector<std::u16string>& lines = alert.TitleLines();
    ASSERT_GE(lines.size(), 2u) << "the title stands on one line";
    std::u16string joined;
    for (const std::u16string& line : lines) {
        EXPECT_LE(TextWidth(line), CAlertWindow::kTextWidth) << ToUtf8(line);
        joined += line + u" ";
    }
    EXPECT_EQ(Words(joined), Words(title));

    CPainted painted(alert, CAlertWindow::kWidth, alert.Height());
    CPainted titlePainted(titleOnly, CAlertWindow::kWidth, titleOnly.Height());
    const int32_t titleTop = 14;
    const int32_t titleBottom = titleTop + int32_t(lines.size()) * CAlertWindow::kLineHeight;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t top = titleTop + int32_t(i) * CAlertWindow::kLineHeight;
        EXPECT_GT(titlePainted.Dark({CAlertWindow::kTextLeft, top, CAlertWindow::kWidth, top + 14}), 10)
            << "title line " << i << " is not drawn";
    }
    int differing = 0;
    for (int32_t y = 0; y < titleBottom; ++y)
        for (int32_t x = CAlertWindow::kTextLeft; x < CAlertWindow::kWidth; ++x)
            differing += PixelSurface_Row(painted.fSurface, y)[x] != PixelSurface_Row(titlePainted.fSurface, y)[x];
    EXPECT_EQ(differing, 0) << "the message is drawn over the title";
    EXPECT_GE(alert.MessageTop(), titleBottom);
    const int32_t top = alert.MessageTop();
    EXPECT_GT(painted.Dark({CAlertWindow::kTextLeft, top, CAlertWindow::kWidth, top + 14}), 10);
    const int32_t lastTop = top + int32_t(alert.Lines().size() - 1) * CAlertWindow::kLineHeight;
    EXPECT_LE(lastTop + 14, alert.Height() - 36) << "the message runs into the buttons";
}

// Each icon kind draws its sign in the icon's square, as desktop alerts show them: a red
// octagon with a white cross, a blue disc with a white "i", an amber triangle with a dark "!",
// the square's corners left to the face, and edges blended into it; "NONE" draws nothing.
TEST(SkarvSmallWindows, AlertIconsAreAStopSignANoteAndACautionSign)
{
    enum EShade { kFace, kRed, kBlue, kAmber, kWhite, kInk, kBlend };
    const auto shade = [](uint32_t pixel) {
        const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if ((pixel & 0xFFFFFF) == (kColorFace & 0xFFFFFF))
            return kFace;
        if (r >= 0xF0 && g >= 0xF0 && b >= 0xF0)
            return kWhite;
        if (r <= 0x60 && g <= 0x60 && b <= 0x60)
            return kInk;
        if (r >= 0xC0 && g <= 0x70 && b <= 0x70)
            return kRed;
        if (b >= 0xE0 && r <= 0x70)
            return kBlue;
        if (r >= 0xE0 && g >= 0x90 && g <= 0xD0 && b <= 0x70)
            return kAmber;
        return kBlend;
    };
    struct Probe
    {
        int32_t x, y; // in the icon's square
        EShade shade;
    };
    struct Case
    {
        uint32_t icon;
        std::vector<Probe> probes;
    };
    const std::vector<Probe> corners = {{1, 1, kFace}, {30, 1, kFace}, {1, 30, kFace}, {30, 30, kFace}};
    const Case cases[] = {
        {kAlertIconStop, {{15, 15, kWhite}, {12, 12, kWhite}, {19, 12, kWhite}, {16, 4, kRed}, {4, 16, kRed}}},
        {kAlertIconNote, {{15, 9, kWhite}, {15, 12, kBlue}, {15, 19, kWhite}, {6, 16, kBlue}, {25, 16, kBlue}}},
        {kAlertIconWarn, {{15, 14, kInk}, {15, 20, kAmber}, {15, 23, kInk}, {8, 25, kAmber}, {15, 31, kFace}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        TAlertSpec spec = Alert(u"Hello");
        spec.fIcon = c.icon;
        CAlertWindow alert(spec, 1);
        CPainted painted(alert, CAlertWindow::kWidth, alert.Height());
        const auto at = [&](int32_t x, int32_t y) {
            return PixelSurface_Row(painted.fSurface, CAlertWindow::kIconTop + y)[CAlertWindow::kIconLeft + x];
        };
        std::vector<Probe> probes = c.probes;
        probes.insert(probes.end(), corners.begin(), corners.end());
        for (const Probe& p : probes)
            EXPECT_EQ(shade(at(p.x, p.y)), p.shade) << p.x << "," << p.y << " is " << std::hex << at(p.x, p.y);
        int blended = 0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                blended += shade(at(x, y)) == kBlend ? 1 : 0;
        EXPECT_GT(blended, 40) << "hard edges";
    }
    TAlertSpec none = Alert(u"Hello");
    none.fIcon = kAlertIconNone;
    CAlertWindow plain(none, 1);
    CPainted painted(plain, CAlertWindow::kWidth, plain.Height());
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(
                shade(PixelSurface_Row(painted.fSurface, CAlertWindow::kIconTop + y)[CAlertWindow::kIconLeft + x]),
                kFace);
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
    // The keys that type a text, after the given ones.
    auto typing = [](std::vector<uint32_t> keys, const std::u16string& text) {
        keys.insert(keys.end(), text.begin(), text.end());
        return keys;
    };
    const uint32_t erase = kKeyBackspace;
    struct Case
    {
        const char* name;
        std::u16string typed;
        std::vector<uint32_t> keys;
        std::string file;
        int32_t type;
    } cases[] = {
        // A typed extension of an offered type chooses that type; one of no type keeps the list's.
        {"a typed extension of another type", u"", typing({}, u"waltz.mid"), "waltz.mid", 2},
        {"in any case", u"", typing({}, u"Waltz.AIFF"), "Waltz.AIFF", 1},
        {"an extension of no type", u"", typing({}, u"waltz.2"), "waltz.2.wav", 0},
        {"the typed one over the list's", u"loop",
         typing({kKeyF1 + 3, kKeyDown, kKeyReturn, erase, erase, erase, erase}, u"x.wav"), "x.wav", 0},
        {"first type", u"loop", {}, "loop.wav", 0},
        {"next type", u"loop", {kKeyF1 + 3, kKeyDown, kKeyReturn}, "loop.aif", 1},
        {"its own extension kept", u"loop.aiff", {}, "loop.aiff", 1},
        {"extension follows the type", u"loop.wav", {kKeyF1 + 3, kKeyDown, kKeyDown, kKeyReturn}, "loop.mid", 2},
        {"from the name's type on", u"x.aiff", {kKeyF1 + 3, kKeyDown, kKeyReturn}, "x.mid", 2},
        {"the last", u"loop", {kKeyF1 + 3, kKeyEnd, kKeyReturn}, "loop.mid", 2},
        {"Escape closes the list only", u"loop", {kKeyF1 + 3, kKeyDown, kKeyEscape}, "loop.wav", 0},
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

TEST(SkarvSmallWindows, EscapeAnswersTheCancellingButtonNeverADestructiveOne)
{
    // Labels as the program's alerts write them, left to right; button 1 is the last of them.
    struct Case
    {
        std::vector<std::u16string> labels;
        int32_t escape; // the button Escape answers, 1 = button 1; -1 = none
    } cases[] = {
        {{u"Replace", u"Replace All", u"Cancel"}, 1}, // 2200, "The file already exists!"
        {{u"Replace", u"Cancel"}, 1},                 // 2201
        {{u"Cancel", u"OK"}, 2},                      // 2204, "Too many slices!"
        {{u"No", u"Yes"}, 2},                         // 2011, the left locator
        {{u"Cancel", u"Each Slice", u"Whole File"}, 3},
        {{u"OK"}, 1},
        {{u"Replace", u"Keep Both"}, -1}, // every button acts: Escape does nothing
    };
    auto key = [](uint32_t code) { return CInputEvent{CInputEvent::kKeyDown, nullptr, 0, 0, 0, 0, code}; };
    for (const Case& c : cases) {
        TAlertSpec spec = Alert(u"The file already exists!");
        const uint32_t count = uint32_t(c.labels.size());
        spec.fKind = count == 1 ? kAlertOneButton : count == 2 ? kAlertTwoButtons : kAlertThreeButtons;
        char16_t* buttons[] = {spec.fButton1, spec.fButton2, spec.fButton3};
        for (uint32_t i = 0; i < count; ++i)
            CopyToBuffer(buttons[i], 1024, c.labels[count - 1 - i]);
        CAlertWindow escaped(spec, count);
        escaped.Key(key(kKeyEscape));
        EXPECT_EQ(escaped.Answer(), c.escape) << ToUtf8(c.labels.front());
        EXPECT_EQ(escaped.Done(), c.escape > 0) << ToUtf8(c.labels.front());
        CAlertWindow returned(spec, count);
        returned.Key(key(kKeyReturn));
        EXPECT_EQ(returned.Answer(), 1) << "Return answers button 1, the default";
    }
}

namespace {

CInputEvent KeyEvent(uint32_t code, uint32_t modifiers = 0)
{
    return CInputEvent{CInputEvent::kKeyDown, nullptr, 0, 0, 0, modifiers, code};
}

CInputEvent Press(int32_t x, int32_t y, uint32_t clicks = 1)
{
    CInputEvent e{CInputEvent::kMouseDown, nullptr, x, y, 1, 0};
    e.fClicks = clicks;
    return e;
}

void TypeText(CFileChooserWindow& chooser, const std::u16string& text)
{
    for (char16_t c : text)
        chooser.Key(KeyEvent(c));
}

// A folder under the temporary folder, removed with what it holds.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skarv-chooser-XXXXXX";
        fPath = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CScratchFolder() { std::system(("rm -rf '" + fPath + "'").c_str()); }
    void File(const std::string& name) const { std::fclose(std::fopen((fPath + "/" + name).c_str(), "w")); }
    void Folder(const std::string& name) const { mkdir((fPath + "/" + name).c_str(), 0755); }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// HOME set for one test, and put back.
class CHomeAt
{
public:
    explicit CHomeAt(const std::string& home)
    {
        const char* old = std::getenv("HOME");
        fOld = old ? old : "";
        setenv("HOME", home.c_str(), 1);
    }
    ~CHomeAt() { setenv("HOME", fOld.c_str(), 1); }

private:
    std::string fOld;
};

std::vector<TFileTypeDescription> MidiAndWave()
{
    std::vector<TFileTypeDescription> types(2);
    CopyToBuffer(types[0].fDescription, 256, u"Standard MIDI File");
    CopyToBuffer(types[0].fExtensions, 1025, u".mid;.midi");
    CopyToBuffer(types[1].fDescription, 256, u"WAV File");
    CopyToBuffer(types[1].fExtensions, 1025, u".wav;.wave");
    types[1].fFlags = kFileTypeNamesNumberedFiles;
    return types;
}

} // namespace

TEST(SkarvSmallWindows, TheChooserListsEveryEntryFoldersFirstSortedAndScrollsToTheLast)
{
    CScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    constexpr int kFiles = 5000; // more than any fixed cap a listing might have had
    for (int i = kFiles - 1; i >= 0; --i)
        folder.File((i % 2 ? "Take " : "take ") + std::to_string(100000 + i) + ".wav");
    folder.File("beat.txt");
    for (const char* name : {"loop 10.wav", "Loop 9.wav", "loop 010.mid"})
        folder.File(name);
    for (const char* name : {"zeta", "Alpha", "beta"})
        folder.Folder(name);
    std::vector<TFileTypeDescription> types = MidiAndWave();
    CFileChooserWindow chooser(CFileChooserWindow::kOpen, folder.Path(), u"", types);
    const auto& entries = chooser.Entries();
    ASSERT_EQ(entries.size(), size_t(1 + 3 + 3 + kFiles)) << "every folder and every offered file, nothing more";
    std::vector<std::string> first;
    for (size_t i = 0; i < 7; ++i)
        first.push_back(entries[i].fName);
    // Folders first; then as a reader orders names: case folded, numbers by their value.
    EXPECT_EQ(first,
              (std::vector<std::string>{"..", "Alpha", "beta", "zeta", "Loop 9.wav", "loop 010.mid", "loop 10.wav"}));
    EXPECT_TRUE(chooser.ListProblem().empty());
    for (size_t i = 7; i + 1 < entries.size(); ++i) {
        ASSERT_FALSE(entries[i].fIsFolder);
        ASSERT_LT(entries[i].fName.substr(5), entries[i + 1].fName.substr(5)) << "case folded, in order";
    }
    // End selects the last entry and scrolls it into view: its row is painted highlighted.
    chooser.Key(KeyEvent(kKeyEnd));
    CPainted painted(chooser, CFileChooserWindow::kWidth, CFileChooserWindow::kHeight);
    const TIntRect list = chooser.ListRect();
    const int32_t rows = (list.bottom - list.top - 4) / CFileChooserWindow::kRowHeight;
    const int32_t lastRowTop = list.top + 2 + (rows - 1) * CFileChooserWindow::kRowHeight;
    EXPECT_EQ(PixelSurface_Row(painted.fSurface, lastRowTop + 1)[list.left + 4], kColorHighlight);
    // Return takes it.
    chooser.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(chooser.Answer(), CFileChooserWindow::kChosen);
    EXPECT_EQ(chooser.Result(), folder.Path() + "/" + entries.back().fName);
}

TEST(SkarvSmallWindows, TheChooserSaysWhenItsFolderCannotBeRead)
{
    CScratchFolder folder;
    folder.Folder("gone");
    folder.Folder("locked");
    chmod((folder.Path() + "/locked").c_str(), 0);
    struct Case
    {
        const char* name;
        bool applies;
    } const cases[] = {{"gone", true}, {"locked", geteuid() != 0}}; // the superuser reads every folder
    for (const Case& c : cases) {
        if (!c.applies)
            continue;
        const std::string path = folder.Path() + "/" + c.name;
        if (std::string(c.name) == "gone")
            rmdir(path.c_str());
        CFileChooserWindow chooser(CFileChooserWindow::kOpen, path, u"", {});
        EXPECT_EQ(chooser.Entries().size(), 1u) << c.name;
        EXPECT_NE(ToUtf8(chooser.ListProblem()).find("cannot be read"), std::string::npos) << c.name;
        // The word stands in the list, in the refusal colour.
        CPainted painted(chooser, CFileChooserWindow::kWidth, CFileChooserWindow::kHeight);
        const TIntRect list = chooser.ListRect();
        int red = 0;
        for (int32_t y = list.top; y < list.top + 60; ++y)
            for (int32_t x = list.left; x < list.right; ++x)
                if (PixelSurface_Row(painted.fSurface, y)[x] == 0xFFB00000)
                    ++red;
        EXPECT_GT(red, 20) << c.name;
    }
    // Its parent can be gone to, and lists again.
    CFileChooserWindow chooser(CFileChooserWindow::kOpen, folder.Path() + "/gone", u"", {});
    chooser.Key(KeyEvent(kKeyDown));
    chooser.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(chooser.Folder(), folder.Path());
    EXPECT_TRUE(chooser.ListProblem().empty());
    chmod((folder.Path() + "/locked").c_str(), 0755);
}

TEST(SkarvSmallWindows, ATypedPathGoesToItsFolderOrIsRefusedVisiblyNeverMangled)
{
    CScratchFolder folder;
    folder.Folder("sub");
    folder.Folder("sub/deeper");
    const std::string home = folder.Path() + "/sub";
    const CHomeAt homeAt(home);
    const std::string& f = folder.Path();
    struct Case
    {
        std::u16string typed;
        int32_t answer;
        std::string result; // the chosen file, or the folder shown
        bool refused;
    } const cases[] = {
        {ToU16(f + "/sub/beat96"), CFileChooserWindow::kChosen, f + "/sub/beat96.mid", false},
        {u"sub/deeper/beat96.mid", CFileChooserWindow::kChosen, f + "/sub/deeper/beat96.mid", false},
        {u"sub/../beat96", CFileChooserWindow::kChosen, f + "/beat96.mid", false},
        {u"~/beat96", CFileChooserWindow::kChosen, home + "/beat96.mid", false},
        {u"sub/deeper/", -1, f + "/sub/deeper", false}, // a folder opens
        {u"sub", -1, f + "/sub", false},
        {ToU16(f + "/missing/beat96"), -1, f, true},
    };
    for (const Case& c : cases) {
        CFileChooserWindow chooser(CFileChooserWindow::kSave, f, u"Beat 1.mid", MidiAndWave());
        // Ctrl+A selects the proposed name; what is typed replaces it, "/" included.
        chooser.Key(KeyEvent('a', kModifierControl));
        TypeText(chooser, c.typed);
        EXPECT_EQ(chooser.Name(), c.typed) << "nothing typed is lost or added";
        chooser.Key(KeyEvent(kKeyReturn));
        EXPECT_EQ(chooser.Answer(), c.answer) << ToUtf8(c.typed);
        EXPECT_EQ(c.answer > 0 ? chooser.Result() : chooser.Folder(), c.result) << ToUtf8(c.typed);
        EXPECT_EQ(!chooser.Message().empty(), c.refused) << ToUtf8(c.typed);
        if (c.refused) {
            EXPECT_EQ(chooser.Name(), c.typed) << "a refused path stays as typed, to be mended";
        }
    }
    // Backspace after Ctrl+A clears the name; Left and Right move the caret.
    CFileChooserWindow chooser(CFileChooserWindow::kSave, f, u"loop.mid", MidiAndWave());
    chooser.Key(KeyEvent('a', kModifierControl));
    chooser.Key(KeyEvent(kKeyBackspace));
    EXPECT_EQ(chooser.Name(), u"");
    TypeText(chooser, u"ac");
    chooser.Key(KeyEvent(kKeyLeft));
    TypeText(chooser, u"b");
    EXPECT_EQ(chooser.Name(), u"abc");
}

// The Open dialog has the Save dialog's field: "/" or "~" starts a path there, Ctrl+L takes the
// field; a typed folder is gone to, a typed file opens (offered or not), anything else is refused
// with a word.
TEST(SkarvSmallWindows, TheOpenDialogTakesATypedPathOrName)
{
    CScratchFolder folder;
    folder.Folder("sub");
    folder.Folder("sub/deeper");
    folder.File("sub/inner.mid");
    folder.File("notes.txt");
    folder.File(".hidden.wav");
    const std::string home = folder.Path() + "/sub";
    const CHomeAt homeAt(home);
    const std::string& f = folder.Path();
    const CInputEvent location = KeyEvent('l', kModifierControl);
    struct Case
    {
        bool ctrlL; // else the typed text's first key takes the field
        std::u16string typed;
        int32_t answer;
        std::string result; // the chosen file, or the folder shown
        bool refused;
    } const cases[] = {
        {false, ToU16(f + "/sub/inner.mid"), CFileChooserWindow::kChosen, f + "/sub/inner.mid", false},
        {false, u"~/inner.mid", CFileChooserWindow::kChosen, home + "/inner.mid", false},
        {false, ToU16(f + "/sub/deeper/"), -1, f + "/sub/deeper", false},
        {false, u"~", -1, home, false},
        {true, u"notes.txt", CFileChooserWindow::kChosen, f + "/notes.txt", false}, // not offered, but named
        {true, u".hidden.wav", CFileChooserWindow::kChosen, f + "/.hidden.wav", false},
        {true, u"sub/inner.mid", CFileChooserWindow::kChosen, f + "/sub/inner.mid", false},
        {true, u"sub", -1, f + "/sub", false},
        {true, u"missing.wav", -1, f, true},
        {false, ToU16(f + "/missing/inner.mid"), -1, f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.typed));
        CFileChooserWindow chooser(CFileChooserWindow::kOpen, f, u"", MidiAndWave());
        EXPECT_FALSE(chooser.NameFocused());
        if (c.ctrlL)
            chooser.Key(location);
        TypeText(chooser, c.typed);
        EXPECT_TRUE(chooser.NameFocused());
        EXPECT_EQ(chooser.Name(), c.typed) << "nothing typed is lost or added";
        CPainted painted(chooser, CFileChooserWindow::kWidth, CFileChooserWindow::kHeight);
        EXPECT_GT(painted.Dark(chooser.NameRect()), 10) << "the field shows what was typed";
        chooser.Key(KeyEvent(kKeyReturn));
        EXPECT_EQ(chooser.Answer(), c.answer);
        EXPECT_EQ(c.answer > 0 ? chooser.Result() : chooser.Folder(), c.result);
        EXPECT_EQ(!chooser.Message().empty(), c.refused);
    }
    // Ctrl+L selects what the field holds: the next path replaces it. An arrow goes back to the
    // list, where a letter again goes to the entry it starts.
    CFileChooserWindow chooser(CFileChooserWindow::kOpen, f, u"", MidiAndWave());
    TypeText(chooser, u"/nowhere");
    chooser.Key(location);
    TypeText(chooser, u"sub");
    EXPECT_EQ(chooser.Name(), u"sub");
    chooser.Key(KeyEvent(kKeyDown));
    EXPECT_FALSE(chooser.NameFocused());
    TypeText(chooser, u"s");
    chooser.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(chooser.Folder(), f + "/sub");
    // A click in the field takes the keyboard there too.
    const TIntRect field = chooser.NameRect();
    chooser.Mouse(Press(field.left + 10, field.top + 5));
    EXPECT_TRUE(chooser.NameFocused());
    chooser.Key(KeyEvent('a', kModifierControl));
    TypeText(chooser, u"inner.mid");
    chooser.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(chooser.Result(), f + "/sub/inner.mid");
}

namespace {

// The typed name's message as an unprivileged user sees it: the superuser reaches every file, so
// a test run as root asks in a child that has become nobody. Empty when that cannot be done.
std::string MessageAsUser(const std::string& folder, const std::u16string& typed)
{
    const auto message = [&] {
        CFileChooserWindow chooser(CFileChooserWindow::kOpen, folder, u"", MidiAndWave());
        chooser.Key(KeyEvent('l', kModifierControl));
        TypeText(chooser, typed);
        chooser.Key(KeyEvent(kKeyReturn));
        return chooser.Answer() > 0 ? std::string("chosen") : ToUtf8(chooser.Message());
    };
    if (geteuid() != 0)
        return message();
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            const std::string said = message();
            if (::write(pipe[1], said.data(), said.size()) < 0)
                _exit(1);
        }
        _exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(n));
    ::close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return said;
}

} // namespace

// Only a typed name that leads nowhere is "no file": one in a folder that may not be searched is
// Access Denied, as the list above says, and a loop of links names what is wrong.
TEST(SkarvSmallWindows, TheOpenDialogSaysWhyATypedFileCannotBeReached)
{
    CScratchFolder folder;
    const std::string& f = folder.Path();
    chmod(f.c_str(), 0755);
    folder.Folder("shut");
    folder.Folder("shut/sub");
    folder.File("shut/in.wav");
    chmod((f + "/shut").c_str(), 0);
    symlink((f + "/loop2.wav").c_str(), (f + "/loop1.wav").c_str());
    symlink((f + "/loop1.wav").c_str(), (f + "/loop2.wav").c_str());
    struct Case
    {
        std::u16string typed;
        std::string said;
        std::string end{}; // where a long path may be shortened in its middle: what follows
    } const cases[] = {
        {u"shut/in.wav", "Access Denied: the file \u201Cin.wav\u201D cannot be reached."},
        {u"shut/sub/in.wav", "Access Denied: the folder \u201C" + f.substr(0, 5), "/shut/sub\u201D cannot be reached."},
        {u"loop1.wav", "The file \u201Cloop1.wav\u201D cannot be opened: " + std::string(strerror(ELOOP))},
        {u"missing.wav", "There is no file \u201Cmissing.wav\u201D in this folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.typed));
        const std::string said = MessageAsUser(f, c.typed);
        if (said.empty())
            GTEST_SKIP() << "no unprivileged user to look as";
        if (c.end.empty()) {
            EXPECT_EQ(said, c.said);
        } else {
            EXPECT_EQ(said.substr(0, c.said.size()), c.said);
            EXPECT_EQ(said.substr(said.size() - std::min(said.size(), c.end.size())), c.end);
        }
    }
    chmod((f + "/shut").c_str(), 0755);
}

// Every entry is listed, whatever bytes its name holds: a Latin-1 byte shows as U+FFFD, a control
// character escaped; each is chosen by the keys or a click as its very bytes.
TEST(SkarvSmallWindows, NamesOfAnyBytesAreListedShownAndChosen)
{
    CScratchFolder folder;
    const std::string names[] = {"latin\xE9.wav", "line\nfeed.wav", "one\x01.wav", "plain.wav", "tab\there.wav"};
    for (const std::string& name : names)
        folder.File(name);
    const std::string& f = folder.Path();
    CFileChooserWindow chooser(CFileChooserWindow::kOpen, f, u"", MidiAndWave());
    std::vector<std::string> listed;
    for (const auto& entry : chooser.Entries())
        listed.push_back(entry.fName);
    EXPECT_EQ(listed, (std::vector<std::string>{"..", names[0], names[1], names[2], names[3], names[4]}));
    EXPECT_EQ(CFileChooserWindow::Shown(names[0]), u"latin\uFFFD.wav");
    EXPECT_EQ(CFileChooserWindow::Shown(names[1]), u"line\\nfeed.wav");
    EXPECT_EQ(CFileChooserWindow::Shown(names[2]), u"one\\x01.wav");
    EXPECT_EQ(CFileChooserWindow::Shown(names[4]), u"tab\\there.wav");
    // Each row shows its name: no row is left blank by what its name holds.
    CPainted painted(chooser, CFileChooserWindow::kWidth, CFileChooserWindow::kHeight);
    const TIntRect list = chooser.ListRect();
    for (int32_t row = 1; row <= 5; ++row) {
        const int32_t top = list.top + 2 + row * CFileChooserWindow::kRowHeight;
        EXPECT_GT(painted.Dark({list.left + 4, top, list.right - 4, top + CFileChooserWindow::kRowHeight}), 40) << row;
    }
    // A letter goes to the entry it starts; Return opens it.
    TypeText(chooser, u"o");
    chooser.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(chooser.Result(), f + "/" + names[2]);
    // A double click opens the row.
    CFileChooserWindow clicked(CFileChooserWindow::kOpen, f, u"", MidiAndWave());
    const int32_t y = list.top + 2 + 5 * CFileChooserWindow::kRowHeight + 5;
    clicked.Mouse(Press(list.left + 20, y));
    clicked.Mouse(Press(list.left + 20, y, 2));
    EXPECT_EQ(clicked.Answer(), CFileChooserWindow::kChosen);
    EXPECT_EQ(clicked.Result(), f + "/" + names[4]);
    // Saving, a listed name taken into the field is saved over as that very file.
    CFileChooserWindow save(CFileChooserWindow::kSave, f, u"new.wav", MidiAndWave());
    save.Key(KeyEvent(kKeyDown));
    save.Key(KeyEvent(kKeyDown));
    EXPECT_EQ(save.Name(), u"latin\uFFFD.wav");
    save.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(save.Result(), f + "/" + names[0]);
    // Changed, it is a new name, and one of text.
    CFileChooserWindow renamed(CFileChooserWindow::kSave, f, u"new.wav", MidiAndWave());
    renamed.Key(KeyEvent(kKeyDown));
    renamed.Key(KeyEvent(kKeyDown));
    renamed.Key(KeyEvent(kKeyHome));
    TypeText(renamed, u"x");
    renamed.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(renamed.Result(), f + "/xlatin\xEF\xBF\xBD.wav");
}

TEST(SkarvSmallWindows, SavingOverAnExistingFileAsksFirstUnlessTheTypeNamesNumberedFiles)
{
    CScratchFolder folder;
    folder.File("loop.mid");
    folder.File("loop.wav");
    struct Case
    {
        std::u16string name;
        int32_t answer;
        uint16_t midiFlags{0};
    } const cases[] = {
        {u"loop.mid", CFileChooserWindow::kAskReplace},
        {u"loop", CFileChooserWindow::kAskReplace}, // the type's extension makes it loop.mid
        {u"new.mid", CFileChooserWindow::kChosen},
        {u"loop.wav", CFileChooserWindow::kChosen}, // writes "loop 001.wav" and asks about those itself
        {u"loop.mid", CFileChooserWindow::kChosen, kFileTypeProgramAsksToReplace}, // the program asks
    };
    for (const Case& c : cases) {
        std::vector<TFileTypeDescription> types = MidiAndWave();
        types[0].fFlags = c.midiFlags;
        CFileChooserWindow chooser(CFileChooserWindow::kSave, folder.Path(), c.name, types);
        chooser.Key(KeyEvent(kKeyReturn));
        EXPECT_EQ(chooser.Answer(), c.answer) << ToUtf8(c.name);
        if (c.answer == CFileChooserWindow::kAskReplace) {
            // Declined, the chooser is back as it was, to choose again.
            chooser.Resume();
            EXPECT_FALSE(chooser.Done());
            EXPECT_EQ(chooser.Folder(), folder.Path());
            chooser.Key(KeyEvent('a', kModifierControl));
            TypeText(chooser, u"other");
            chooser.Key(KeyEvent(kKeyReturn));
            EXPECT_EQ(chooser.Answer(), CFileChooserWindow::kChosen);
            EXPECT_EQ(chooser.Result(), folder.Path() + "/other.mid");
        }
    }
}

namespace {

std::u16string Repeated(const std::u16string& part, size_t times)
{
    std::u16string out;
    for (size_t i = 0; i < times; ++i)
        out += part;
    return out;
}

// Whether the text, drawn on the dialog's face in the refusal colour, stands whole on one of the
// refusal's lines of the painted dialog.
bool RefusalLineShows(const CPainted& painted, const std::u16string& text)
{
    const int32_t width = TextWidth(text), height = CFileChooserWindow::kMessageLineHeight;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), kColorFace);
    const PixelSurface alone{pixels.data(), width, height, width * 4};
    DrawText(alone, 0, 0, text, 0xFFB00000);
    for (size_t line = 0; line < CFileChooserWindow::kMessageLines; ++line) {
        const int32_t top = CFileChooserWindow::kMessageTop + int32_t(line) * height;
        for (int32_t left = CFileChooserWindow::kMessageLeft;
             left + width <= CFileChooserWindow::kMessageLeft + CFileChooserWindow::kMessageWidth; ++left) {
            bool same = true;
            for (int32_t y = 0; y < height && same; ++y)
                same = std::equal(pixels.begin() + y * width, pixels.begin() + (y + 1) * width,
                                  PixelSurface_Row(painted.fSurface, top + y) + left);
            if (same)
                return true;
        }
    }
    return false;
}

bool IsCombiningAcute(char16_t c) { return c == u'\u0301'; }
bool IsLowSurrogate(char16_t c) { return (c & 0xFC00) == 0xDC00; }

} // namespace

// A refusal that quotes a name shows its reason whole, whatever the name: a long one is shortened
// in its middle with an ellipsis, cut between characters (never inside a surrogate pair, never
// between a letter and its combining mark), and keeps its start and its extension; a short one is
// quoted whole. The message is at most the refusal's two lines, no word cut across them.
TEST(SkarvSmallWindows, ARefusalShortensALongNameAndShowsItsReason)
{
    CScratchFolder folder;
    const std::u16string noName = u" cannot be the name of a file.";
    const std::u16string noFile = u" in this folder.";
    struct Case
    {
        const char* what;
        CFileChooserWindow::EMode mode;
        std::u16string typed;
        std::u16string before; // the refusal's words before the quoted name, and after it
        std::u16string after;
        bool shortened;
    } const cases[] = {
        {"a short name", CFileChooserWindow::kOpen, u"missing.wav", u"There is no file ", noFile, false},
        {"a long Cyrillic name", CFileChooserWindow::kSave, Repeated(u"\u0430", 130) + u".wav", u"", noName, true},
        {"a long name without spaces", CFileChooserWindow::kSave, Repeated(u"x", 260) + u".wav", u"", noName, true},
        {"a long name that is not there", CFileChooserWindow::kOpen, Repeated(u"y", 200) + u".wav",
         u"There is no file ", noFile, true},
        {"a long name with spaces", CFileChooserWindow::kSave, Repeated(u"take ", 60) + u"end.wav", u"", noName, true},
        {"combining marks", CFileChooserWindow::kSave, Repeated(u"e\u0301", 90) + u".wav", u"", noName, true},
        {"characters beyond 16 bits", CFileChooserWindow::kSave, Repeated(u"\U0001D11E", 70) + u".wav", u"", noName,
         true},
        {"a path of folders that are not there", CFileChooserWindow::kSave,
         std::u16string(u"/") + Repeated(u"not-there/", 40) + u"x.wav", u"There is no folder ", u".", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFileChooserWindow chooser(c.mode, folder.Path(), u"", MidiAndWave());
        if (c.mode == CFileChooserWindow::kOpen)
            chooser.Key(KeyEvent('l', kModifierControl));
        TypeText(chooser, c.typed);
        chooser.Key(KeyEvent(kKeyReturn));
        ASSERT_FALSE(chooser.Done());
        const std::u16string message = chooser.Message();
        ASSERT_GT(message.size(), c.before.size() + c.after.size() + 2) << ToUtf8(message);
        EXPECT_EQ(message.substr(0, c.before.size() + 1), c.before + u"\u201C") << ToUtf8(message);
        EXPECT_EQ(message.substr(message.size() - c.after.size() - 1), u"\u201D" + c.after) << ToUtf8(message);
        const std::u16string quoted =
            message.substr(c.before.size() + 1, message.size() - c.before.size() - c.after.size() - 2);
        // What the name is: the typed one, or the folder of a typed path as it is gone to.
        std::u16string name = c.typed;
        if (c.typed[0] == u'/')
            name = c.typed.substr(0, c.typed.size() - std::u16string(u"/x.wav").size());
        const size_t ellipsis = quoted.find(u'\u2026');
        EXPECT_EQ(ellipsis != std::u16string::npos, c.shortened) << ToUtf8(quoted);
        if (ellipsis == std::u16string::npos) {
            EXPECT_EQ(quoted, name);
        } else {
            const std::u16string start = quoted.substr(0, ellipsis), end = quoted.substr(ellipsis + 1);
            EXPECT_GE(start.size(), 8u) << ToUtf8(quoted);
            EXPECT_GE(end.size(), 8u) << ToUtf8(quoted);
            EXPECT_EQ(name.substr(0, start.size()), start);
            EXPECT_EQ(name.substr(name.size() - end.size()), end);
            for (const char16_t next : {name[start.size()], end[0]}) {
                EXPECT_FALSE(IsCombiningAcute(next)) << "a mark cut from its letter";
                EXPECT_FALSE(IsLowSurrogate(next)) << "a surrogate pair cut";
            }
        }
        const std::vector<std::u16string> lines = WrapText(message, CFileChooserWindow::kMessageWidth);
        EXPECT_LE(lines.size(), CFileChooserWindow::kMessageLines);
        size_t words = 0;
        for (const std::u16string& line : lines)
            words += Words(line).size();
        EXPECT_EQ(words, Words(message).size()) << "a word cut across lines";
        // On the screen: the reason's last words stand whole on one of the refusal's lines.
        CPainted painted(chooser, CFileChooserWindow::kWidth, CFileChooserWindow::kHeight);
        std::u16string reason = c.after.substr(1);
        if (reason.size() < 2) // "There is no folder “…”.": the words before the name
            reason = c.before.substr(0, c.before.size() - 1);
        EXPECT_TRUE(RefusalLineShows(painted, reason)) << ToUtf8(reason) << " not drawn for " << ToUtf8(message);
    }
}

// However wide the room, a shortened name is cut between the characters a reader sees: at every
// width the start and the end kept are whole characters of the name.
TEST(SkarvSmallWindows, AShortenedNameIsCutBetweenCharactersAtEveryWidth)
{
    for (const std::u16string& name : {Repeated(u"e\u0301", 90) + u".wav", Repeated(u"\U0001D11E", 70) + u".wav",
                                       Repeated(u"\u0915\u094D\u0937", 40) + u".wav"}) {
        int shortened = 0;
        for (int32_t width = 40; width <= CFileChooserWindow::kMessageWidth; width += 3) {
            const std::u16string quoted = CFileChooserWindow::Quoting(u"", name, u"", width, 1);
            ASSERT_GE(quoted.size(), 2u);
            const std::u16string shown = quoted.substr(1, quoted.size() - 2);
            const size_t ellipsis = shown.find(u'\u2026');
            ASSERT_NE(ellipsis, std::u16string::npos) << width;
            ++shortened;
            const std::u16string start = shown.substr(0, ellipsis), end = shown.substr(ellipsis + 1);
            ASSERT_EQ(name.substr(0, start.size()), start) << width;
            ASSERT_EQ(name.substr(name.size() - end.size()), end) << width;
            for (const char16_t next : {name[start.size()], end.empty() ? u'.' : end[0]}) {
                EXPECT_FALSE(IsCombiningAcute(next) || next == u'\u094D')
                    << "a mark cut from its letter at width " << width;
                EXPECT_FALSE(IsLowSurrogate(next)) << "a surrogate pair cut at width " << width;
            }
            EXPECT_LE(TextWidth(quoted), width);
        }
        EXPECT_GT(shortened, 80);
    }
}

// The question before a save replaces a file keeps its words in sight too: the file's name and
// its folder each take at most one line of the alert's text column.
TEST(SkarvSmallWindows, TheReplaceQuestionShortensALongNameAndFolder)
{
    std::u16string title, message;
    CFileChooserWindow::ReplaceQuestion("/tmp/loops/a.wav", title, message);
    EXPECT_EQ(title, u"\u201Ca.wav\u201D already exists.");
    EXPECT_EQ(message, u"A file of this name is already in \u201C/tmp/loops\u201D. Replacing it overwrites what it "
                       u"holds. Do you want to replace it?");
    const std::string name = ToUtf8(Repeated(u"\u0430", 125)) + ".wav"; // 254 bytes: a name a folder can hold
    const std::string folder = std::string("/") + ToUtf8(Repeated(u"\u043F\u0430\u043F\u043A\u0430/", 30)) + "loops";
    CFileChooserWindow::ReplaceQuestion(folder + "/" + name, title, message);
    const std::vector<std::u16string> titleLines = WrapText(title, CAlertWindow::kTextWidth);
    ASSERT_EQ(titleLines.size(), 2u) << ToUtf8(title);
    EXPECT_EQ(titleLines[0].front(), u'\u201C');
    EXPECT_EQ(titleLines[0].back(), u'\u201D');
    EXPECT_NE(titleLines[0].find(u'\u2026'), std::u16string::npos);
    EXPECT_EQ(titleLines[0].substr(titleLines[0].size() - 5), u".wav\u201D");
    EXPECT_EQ(titleLines[1], u"already exists.");
    const std::vector<std::u16string> messageLines = WrapText(message, CAlertWindow::kTextWidth);
    ASSERT_GE(messageLines.size(), 3u);
    std::vector<std::u16string> quoted;
    for (const std::u16string& line : messageLines)
        if (line.find(u'\u201C') != std::u16string::npos)
            quoted.push_back(line);
    ASSERT_EQ(quoted.size(), 1u) << ToUtf8(message);
    EXPECT_NE(quoted[0].find(u"\u201C/\u043F\u0430\u043F\u043A\u0430/"), std::u16string::npos) << ToUtf8(quoted[0]);
    EXPECT_NE(quoted[0].find(u"/loops\u201D."), std::u16string::npos) << ToUtf8(quoted[0]);
    EXPECT_NE(message.find(u"Do you want to replace it?"), std::u16string::npos);
}

TEST(SkarvSmallWindows, ArrowsMoveReturnOpensAndTheTypeIsADropDownList)
{
    CScratchFolder folder;
    folder.Folder("loops");
    folder.File("loops/inner.mid");
    folder.File("a.mid");
    folder.File("b.wav");
    // Opening: Down Down reaches the folder (after ".."), Return opens it, Down Return takes the file.
    CFileChooserWindow open(CFileChooserWindow::kOpen, folder.Path(), u"", MidiAndWave());
    for (uint32_t key : {kKeyDown, kKeyDown, kKeyReturn})
        open.Key(KeyEvent(key));
    EXPECT_EQ(open.Folder(), folder.Path() + "/loops");
    for (uint32_t key : {kKeyDown, kKeyDown, kKeyReturn})
        open.Key(KeyEvent(key));
    EXPECT_EQ(open.Answer(), CFileChooserWindow::kChosen);
    EXPECT_EQ(open.Result(), folder.Path() + "/loops/inner.mid");
    // A typed letter goes to the entry it starts.
    CFileChooserWindow typed(CFileChooserWindow::kOpen, folder.Path(), u"", MidiAndWave());
    typed.Key(KeyEvent('b'));
    typed.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(typed.Result(), folder.Path() + "/b.wav");

    // Saving: a press on the type opens its list; a press on a row takes that type.
    CFileChooserWindow save(CFileChooserWindow::kSave, folder.Path(), u"take.mid", MidiAndWave());
    const TIntRect type = save.TypeRect();
    save.Mouse(Press(type.left + 20, type.top + 5));
    ASSERT_TRUE(save.TypeListOpen());
    const TIntRect list = save.TypeListRect();
    EXPECT_EQ(list.bottom, type.top);
    EXPECT_EQ(list.bottom - list.top, 2 * CFileChooserWindow::kRowHeight + 4);
    CPainted painted(save, CFileChooserWindow::kWidth, CFileChooserWindow::kHeight);
    EXPECT_GT(
        painted.Dark({list.left + 4, list.top + 2 + CFileChooserWindow::kRowHeight, list.right - 4, list.bottom - 2}),
        30)
        << "the second type's row shows its text";
    save.Mouse(Press(list.left + 20, list.top + 2 + CFileChooserWindow::kRowHeight + 5));
    EXPECT_FALSE(save.TypeListOpen());
    EXPECT_EQ(save.TypeIndex(), 1);
    EXPECT_EQ(save.Name(), u"take.wav");
    // A press elsewhere closes the list and keeps the type.
    save.Mouse(Press(type.left + 20, type.top + 5));
    save.Mouse(Press(5, 5));
    EXPECT_FALSE(save.TypeListOpen());
    EXPECT_EQ(save.TypeIndex(), 1);
}

TEST(SkarvSmallWindows, TheChooserStartsWhereTheWorkIs)
{
    CScratchFolder folder;
    folder.Folder("documents");
    folder.Folder("last");
    folder.Folder("caf\xE9");
    const CHomeAt homeAt(folder.Path() + "/documents");
    const std::string& f = folder.Path();
    struct Case
    {
        std::u16string proposed;
        std::string lastUsed;
        std::string start;
        std::u16string leaf;
    } const cases[] = {
        {ToU16(f + "/last/beat.mid"), "", f + "/last", u"beat.mid"}, // the document's folder
        {ToU16(f + "/last/beat.mid"), f + "/documents", f + "/last", u"beat.mid"},
        // A folder of a Latin-1 name, as the file library's text carries it.
        {NSTextPackage::PathBytesToUTF16(f + "/caf\xE9/beat.mid"), f + "/last", f + "/caf\xE9", u"beat.mid"},
        {u"beat.mid", f + "/last", f + "/last", u"beat.mid"}, // where this dialog was last used
        {ToU16(f + "/gone/beat.mid"), f + "/last", f + "/last", u"beat.mid"},
        {u"", f + "/gone", f + "/documents", u""}, // home
        {u"", "relative", f + "/documents", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFileChooserWindow::StartFolder(c.proposed, c.lastUsed), c.start) << ToUtf8(c.proposed);
        EXPECT_EQ(CFileChooserWindow::LeafName(c.proposed), c.leaf) << ToUtf8(c.proposed);
    }
}

TEST(SkarvSmallWindows, APopupOpensOnItsCurrentItemAndAMenuOfTheBarStepsToItsNeighbours)
{
    std::vector<TMenuItem> rates(5);
    const std::u16string texts[] = {u"22050 Hz", u"44100 Hz", u"48000 Hz", u"88200 Hz", u"96000 Hz"};
    for (size_t i = 0; i < rates.size(); ++i) {
        rates[i].fParentIndex = kMenuTopLevel;
        CopyToBuffer(rates[i].fText, 256, texts[i]);
        rates[i].fFlags = kMenuItemEnabled;
    }
    struct Case
    {
        const char* name;
        int32_t current;
        bool inMenuBar;
        std::vector<uint32_t> keys;
        int32_t answer;
    } const cases[] = {
        {"Down from 48000 is 88200", 2, false, {kKeyDown, kKeyReturn}, 3},
        {"Up from 48000 is 44100", 2, false, {kKeyUp, kKeyReturn}, 1},
        {"Return keeps the current one", 2, false, {kKeyReturn}, 2},
        {"without a current item Down is the first", -1, false, {kKeyDown, kKeyReturn}, 0},
        {"a current item out of range is none", 9, false, {kKeyDown, kKeyReturn}, 0},
        {"Left in the menu bar", -1, true, {kKeyLeft}, kPopupPreviousMenu},
        {"Right in the menu bar", -1, true, {kKeyDown, kKeyRight}, kPopupNextMenu},
        {"Left elsewhere does nothing", 1, false, {kKeyLeft, kKeyReturn}, 1},
    };
    for (const Case& c : cases) {
        CPopupMenuWindow menu(rates, c.current, c.inMenuBar);
        for (uint32_t key : c.keys)
            menu.Key(KeyEvent(key));
        EXPECT_EQ(menu.Answer(), c.answer) << c.name;
    }
    // A menu that opens under the resting pointer keeps its current item until the pointer moves.
    const auto move = [](int32_t y) { return CInputEvent{CInputEvent::kMouseMove, nullptr, 30, y}; };
    CPopupMenuWindow resting(rates, 2);
    resting.Mouse(move(2 + 9));
    resting.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(resting.Answer(), 2);
    CPopupMenuWindow moved(rates, 2);
    moved.Mouse(move(2 + 9));
    moved.Mouse(move(2 + 18 + 9));
    moved.Key(KeyEvent(kKeyReturn));
    EXPECT_EQ(moved.Answer(), 1);
    // The current item shows highlighted when the menu opens.
    CPopupMenuWindow open(rates, 2);
    const TIntPoint size = CPopupMenuWindow::Size(rates);
    CPainted painted(open, size.x, size.y);
    EXPECT_EQ(PixelSurface_Row(painted.fSurface, 2 + 2 * 18 + 9)[4], kColorHighlight);
    EXPECT_NE(PixelSurface_Row(painted.fSurface, 2 + 1 * 18 + 9)[4], kColorHighlight);
}
