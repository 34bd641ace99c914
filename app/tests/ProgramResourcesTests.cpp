// The program's own text resources, read as the program reads them: every alert resolves to an
// icon, a message and one to three buttons; every menu of the menu bar builds with its keys; the
// strings the code names are there.

#include "app/resources/ProgramResources.h"
#include "gui/glue/Alerts.h"
#include "gui/glue/InputEvents.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ResourceText.h"
#include "gui/tests/GlueTestKit.h"

#include "platform/resources/Resources.h"

#include "base/TextConversion.h"

using namespace NSSkarv;
using namespace NSSkarvUtils;
using NSTrasko::AlertResourceID;
using NSTrasko::MenuResourceID;
using NSTrasko::StringResourceID;

namespace {

// Lists the entry numbers that a text list really holds, so a test can walk the resource itself
// instead of a copy of its numbers. A missing list and one that does not parse both give an empty
// result, which the caller has to check.
std::vector<uint32_t> EntriesOf(const char* type, int32_t list)
{
    const NSResources::TResource* resource = NSResources::FindResource(type, list);
    std::vector<NSResources::TTextEntry> entries;
    std::string error;
    if (!resource || !NSResources::ParseTextList(resource->data, resource->size, entries, &error))
        return {};
    std::vector<uint32_t> numbers;
    for (const auto& entry : entries)
        numbers.push_back(entry.number);
    return numbers;
}

// Adds nothing to the glue fixture, which supplies fControl and fSkarv; the class gives the tests
// their suite name.
class ProgramResources : public NSGlueTest::CGlueTest
{};

} // namespace

// Takes each alert through the path the program uses: load the markup, split it, show it with a
// scripted answer, then compare what was shown. After that it checks that the entries the code
// depends on exist, and that three of them have their exact words.
TEST_F(ProgramResources, EveryAlertShowsWithItsButtons)
{
    // Stops here when the resources are not built in, rather than failing once for every entry
    // below.
    ASSERT_TRUE(NSTavorin::HaveProgramResources());
    for (int32_t list : {129, 1997}) {
        const std::vector<uint32_t> entries = EntriesOf("SALR", list);
        // Without this check an empty list would pass, since the loop below would have nothing to
        // test.
        EXPECT_FALSE(entries.empty()) << list;
        for (uint32_t entry : entries) {
            const std::u16string markup = LoadAlertText(AlertResourceID(list, int32_t(entry)));
            std::u16string icon, title, message;
            std::vector<std::u16string> buttons;
            // An assertion that ends the test, because the lines below use the buttons this call
            // fills in.
            ASSERT_NO_THROW(SplitAlertMarkup(markup, icon, title, message, buttons)) << list << "/" << entry;
            EXPECT_FALSE(message.empty()) << entry;
            // Scripts the answer as the alert's last button number. With two buttons the script is
            // 2 and the expected result is kAlertResultButton1 + 1, so an alert that shows fewer
            // buttons than its markup has is noticed.
            fControl->ScriptAlert(uint32_t(buttons.size()));
            // Passes three arguments, enough for the markers ^0 to ^2 in an alert's text.
            EXPECT_EQ(ShowAlertWithArguments(AlertResourceID(list, int32_t(entry)), {u"name", u"1", u"2"}),
                      kAlertResultButton1 + uint32_t(buttons.size()) - 1)
                << list << "/" << entry;
            TAlertSpec shown{};
            ASSERT_TRUE(fControl->GetLastAlert(&shown));
            // Ties the order of the split buttons to the alert window: the first in the vector is
            // the first button shown.
            EXPECT_EQ(std::u16string(shown.fButton1), buttons[0]);
        }
    }
    // The alerts the code shows, and every alert the program's parts name, are among them.
    std::vector<int32_t> named = {0,    1,    3,    6,    7,    8,    9,    10,   13,   14,   20,
                                  22,   1000, 1101, 1102, 1103, 1106, 1107, 1108, 1110, 1111, 1112,
                                  1113, 1114, 1120, 1121, 1953, 2001, 2011, 2012, 2015, 2017, 2202,
                                  2204, 2300, 2302, 2303, 2306, 2402, 2600, 2610, 2611, 2612, 2613};
    // Four blocks of six entries: 2110 to 2115, 2120 to 2125, 2130 to 2135 and 2140 to 2145.
    for (int32_t first : {2110, 2120, 2130, 2140})
        for (int32_t e = first; e < first + 6; ++e)
            named.push_back(e);
    // Entries outside those blocks, written out because they follow no regular range.
    for (int32_t e : {2200, 2201, 2203, 2205, 2206, 2207, 2018, 2019, 2020, 2150, 2151, 2152, 2153, 2154, 2155,
                      2156, 2162, 2163, 2164, 2166, 2170, 2172, 2173, 2174, 2176, 2180, 2182, 2183, 2184, 2186})
        named.push_back(e);
    // Loads by number instead of walking the list, so an entry that was removed or renumbered is
    // reported here; the first loop would simply not meet it.
    for (int32_t entry : named)
        EXPECT_NO_THROW(LoadAlertText(AlertResourceID(129, entry))) << entry;

    // Alerts the parts give word for word, each with the one button "OK".
    const struct
    {
        int32_t entry;
        const char16_t* title;
        const char16_t* message;
    } words[] = {
        {1120, u"Your audio driver has stopped working.",
         u"Go to the Audio page in the Preferences dialog and choose a different driver."},
        {1121, u"Your audio driver has stopped working.",
         u"Unfortunately, the driver has broken down so completely that you have to restart the application to get "
         u"audio functionality back."},
        {2402, u"Could not use audio device",
         u"The selected audio device could not be started. Please go to the Audio page in the Preferences dialog "
         u"and select another device."},
    };
    for (const auto& w : words) {
        std::u16string icon, title, message;
        std::vector<std::u16string> buttons;
        SplitAlertMarkup(LoadAlertText(AlertResourceID(129, w.entry)), icon, title, message, buttons);
        EXPECT_EQ(title, w.title) << w.entry;
        EXPECT_EQ(message, w.message) << w.entry;
        // Compares the whole vector, so an added second button fails as well as a changed word.
        EXPECT_EQ(buttons, std::vector<std::u16string>{u"OK"}) << w.entry;
    }
}

// Alerts whose words depend on what happened, as the window shows them: the backslash among the
// characters a name may not hold; only an AIFF file is advised to go as WAV, and a bank or a
// program's sample, whose bit depth is fixed, only to a lower sample rate; a link that leads
// nowhere; a folder or a pipe that is no file to open, a path too long; a pipe or a device where
// an export's file would go.
TEST_F(ProgramResources, AlertsSayWhatHappened)
{
    // The doubled backslash and the \" are C++ escapes; the alert itself holds one character for
    // each. The comma at the end makes sure that the list of characters stops there.
    const std::u16string refusedCharacters = u"a control character or one of \\ / : * ? \" < > |,";
    const std::u16string wavTooLarge =
        u"larger than a WAV file can hold (4 GiB). Please choose a lower sample rate or bit depth.";
    // The two limits differ because WAV stores its size in an unsigned 32-bit field and AIFF in a
    // signed one. That is why only the AIFF text can offer WAV as a way out.
    const std::u16string aiffTooLarge = u"larger than an AIFF file can hold (2 GiB). Please export it as WAV, which "
                                        u"holds 4 GiB, or choose a lower sample rate or bit depth.";
    const std::u16string nowhere = u"The file is a link that leads nowhere";
    const std::u16string taken =
        u"Another program made a file by a name of this export while the export was being written.";
    const std::u16string pipeInTheWay =
        u"There is a named pipe, a socket or a device by this name where the file should be.";
    // Shared by four entries. Three of them add their own sentence on what became of the export,
    // which is why the fragment ends at its full stop.
    const std::u16string noTemporaryName = u"No name was free in this folder for the temporary file that is written "
                                           u"first and then put in place of the file.";
    const struct
    {
        int32_t entry;
        // A part of the message, found anywhere in it, and not the whole text; the words around it
        // may change freely.
        std::u16string words;
    } said[] = {
        {2116, refusedCharacters},
        {2126, refusedCharacters},
        {2146, refusedCharacters},
        {2117, wavTooLarge},
        {2147, wavTooLarge},
        {2127, u"The sample would be larger than a WAV file can hold (4 GiB). Please choose a lower sample rate."},
        {2150, aiffTooLarge},
        {2180, aiffTooLarge},
        {2151, u"larger than a SoundFont file can hold (4 GiB). Please choose a lower sample rate."},
        {2152, nowhere},
        {2162, nowhere},
        {2182, nowhere},
        {2153, taken + u" No file was written or replaced."},
        {2163, taken + u" No file was written or replaced."},
        {2155, u"Another program made a file by this name while the export was being written. The rest of the "
               u"export was written; this MIDI file was not."},
        {2183, u"Another program made a file by the name of a slice while the slices were being written. Some "
               u"slices were not saved."},
        {2173, u"Another program made a file by the name of a slice while the slices were being written. No file "
               u"was written or replaced."},
        {2136, refusedCharacters},
        {2137, wavTooLarge},
        {2170, aiffTooLarge},
        {2172, nowhere},
        {2174, pipeInTheWay},
        {2206, u"A file of this name is already in \u201C^1\u201D. Replacing it overwrites what it holds."},
        {2207, u"It is a link to \u201C^1\u201D, where the export is written."},
        {2018, u"this is a folder, not a sound file."},
        {2019, u"this is a named pipe, a socket or a device, not a file."},
        {2020, u"the file’s name, or its path with the folders it is in, is longer than the system allows."},
        {2154, pipeInTheWay},
        {2164, pipeInTheWay},
        {2184, pipeInTheWay},
        {2156, noTemporaryName},
        {2166, noTemporaryName + u" No file was written or replaced."},
        {2176, noTemporaryName + u" No file was written or replaced."},
        {2186, noTemporaryName + u" No more slices will be exported."},
    };
    for (const auto& s : said) {
        std::u16string icon, title, message;
        std::vector<std::u16string> buttons;
        // Ends the test at the first entry that cannot be loaded or split, with its number in the
        // output.
        ASSERT_NO_THROW(SplitAlertMarkup(LoadAlertText(AlertResourceID(129, s.entry)), icon, title, message, buttons))
            << s.entry;
        EXPECT_NE(message.find(s.words), std::u16string::npos) << s.entry;
        // A one-file export never speaks of slices.
        if (title.find(u"export file") != std::u16string::npos) {
            // Depends on the title: an alert whose title lacks "export file" is not checked here.
            // An alert for single files that gets another title would drop out of this check
            // without a failure.
            EXPECT_EQ(message.find(u"slice"), std::u16string::npos) << s.entry;
        }
    }
    // A per-slice export that ends before any slice is in place says that nothing changed.
    for (int32_t entry : {2130, 2131, 2132, 2133, 2134, 2135, 2136, 2137, 2138, 2139, 2170, 2172, 2173, 2174, 2176}) {
        std::u16string icon, title, message;
        std::vector<std::u16string> buttons;
        SplitAlertMarkup(LoadAlertText(AlertResourceID(129, entry)), icon, title, message, buttons);
        // The title is compared with ^0 still in it, since loading and splitting do not fill in
        // arguments. The quotation marks and the apostrophe are the typographic ones.
        EXPECT_EQ(title, u"Couldn\u2019t export slice \u201C^0\u201D!") << entry;
        // The leading full stop makes the promise a sentence of its own after the cause; a message
        // that consists of the promise alone fails.
        EXPECT_TRUE(message.ends_with(u". No file was written or replaced.")) << entry;
    }
    // One apostrophe in every alert: the typographic one.
    for (int32_t entry = 2000; entry < 3000; ++entry) {
        std::u16string text;
        // Tries each number from 2000 to 2999. A number without an alert throws and is passed
        // over, so new entries in this range are covered with no change to the test.
        try {
            text = LoadAlertText(AlertResourceID(129, entry));
        } catch (...) {
            continue;
        }
        // Searches the markup before it is split, so titles, messages and buttons are covered in
        // one go.
        EXPECT_EQ(text.find(u'\''), std::u16string::npos) << entry;
    }
    // The loop as one file is asked about as one file.
    std::u16string icon, title, message;
    std::vector<std::u16string> buttons;
    SplitAlertMarkup(LoadAlertText(AlertResourceID(129, 2203)), icon, title, message, buttons);
    EXPECT_EQ(message, u"There is already a file by the name “^0”.");
    // Cancel is therefore the first button in the alert window, by the order checked in the first
    // test.
    EXPECT_EQ(buttons, (std::vector<std::u16string>{u"Cancel", u"Replace"})); // the last first
}

// Compares the built menus with a table of titles, shortcut characters and item counts. A
// reordered or lost shortcut shows up as a different key string, even when the number of items
// stays the same.
TEST_F(ProgramResources, TheMenuBarBuildsWithItsKeys)
{
    struct Case
    {
        int32_t entry;
        std::u16string title;
        // Items without a key add nothing, so the string can be shorter than the menu: File has
        // five keys for ten items. Upper and lower case count as different.
        std::u16string keys; // key characters of the items, in order
        // Counts the items with an empty text too.
        size_t items;
    } const cases[] = {
        {10, u"[File menu title]", u"OWISE", 10},
        {11, u"[Edit menu title]", u"ZYXCVA", 9},
        {12, u"_View", u"FLJf", 5},
        {13, u"_Process", u"", 10},
        {20, u"[Help menu title]", u"", 3},
    };
    for (const Case& c : cases) {
        std::u16string title;
        const TMenuItems items = LoadMenu(MenuResourceID(128, c.entry), title);
        EXPECT_EQ(title, c.title) << c.entry;
        EXPECT_EQ(items.size(), c.items) << c.entry;
        std::u16string keys;
        for (const TMenuItem& item : items) {
            // Takes the first character of the key text only, and skips an item whose key text is
            // empty.
            if (item.fKey.fText[0])
                keys += item.fKey.fText[0];
            // An item with a text must carry a command, or choosing it could not be told from
            // choosing nothing; an item without text may have command 0.
            EXPECT_TRUE(item.fText[0] == 0 || item.fCommandId != 0) << c.entry;
        }
        EXPECT_EQ(keys, c.keys) << c.entry;
    }
    const TMenuItems view = LoadMenu(MenuResourceID(128, 12));
    // The key strings above say nothing of modifiers, so the first and last items of the View menu
    // are checked for theirs: the last one without a modifier, the first one with the command key.
    EXPECT_EQ(view.back().fKey.fMask, GetModifierMask(fSkarv, kModifierIdNone)); // "#0f": no modifier
    EXPECT_EQ(view.front().fKey.fMask, GetModifierMask(fSkarv, kModifierIdCommand));
}

// Checks first that the listed entries have some text, then that chosen ones have exact words, and
// last a formatted version and a text from list 1997. A new string that the code names has to be
// added here by hand.
TEST_F(ProgramResources, TheStringsTheCodeNamesAreThere)
{
    // Every entry of string list 129 that the program's parts name, apart from the toolbars',
    // the dialogs' and the effect presets'.
    std::vector<int32_t> entries = {2,     9,     10,    12,    20,    21,    22,    23,    74,    76,    500,
                                    600,   601,   602,   603,   900,   901,   902,   903,   904,   910,   911,
                                    920,   952,   953,   954,   955,   960,   962,   1000,  1001,  1010,  1011,
                                    1020,  1021,  1030,  1040,  5001,  5002,  5003,  5009,  10011, 10100, 20204,
                                    22000, 22001, 22003, 22004, 22005, 22006, 22007, 22009, 22010};
    for (int32_t e = 4000; e <= 4004; ++e)
        entries.push_back(e);
    // Of the 61 numbers from 4012 to 4072, 4015 to 4019 and 4025 are left out, so 55 are added.
    for (int32_t e = 4012; e <= 4072; ++e)
        if (e < 4015 || e > 4019)
            if (e != 4025)
                entries.push_back(e);
    for (int32_t entry : entries)
        EXPECT_FALSE(LoadResourceText(StringResourceID(129, entry)).empty()) << entry;
    // Texts the parts give word for word.
    const struct
    {
        int32_t entry;
        const char16_t* text;
    } texts[] = {
        {10, u"Open Sound File"}, {12, u"Export Sound"},       {20, u"Finding slices…"},
        {21, u"Writing slices…"}, {22, u"Copying Wave data…"}, {74, u"Writing Akai .akp Program file…"},
        {960, u"Undo ^0"},        {962, u"Redo ^0"},           {953, u"-∞ dB"},
        {954, u"^0 Hz"},          {10011, u"Cancel"},          {10100, u"Untitled"},
        {20204, u"_Copy Loop"},   {4000, u"Normalize"},        {5009, u"2/4;3/4;4/4;5/4;6/8;7/8"},
    };
    // Markers such as ^0 and underscores are compared as stored, because loading a text changes
    // neither.
    for (const auto& t : texts)
        EXPECT_EQ(LoadResourceText(StringResourceID(129, t.entry)), t.text) << t.entry;
    EXPECT_EQ(LoadResourceText(StringResourceID(129, 5001)), u"Bars:");
    // The six numbers appear in order: 1.2.3, then the 3 as the letter b, the 2 after it and the 7
    // as the build.
    EXPECT_EQ(FormatVersionText({1, 2, 3, 3, 2, 7}), u"1.2.3b2 (build 7)");
    EXPECT_EQ(LoadResourceText(StringResourceID(1997, 10)), u"Stop");
}

// Derives the host from the home page entry and expects the other three pages to be that host plus
// a fixed path. Moving the site therefore means changing all four entries together.
TEST_F(ProgramResources, TheWebPagesArePagesOfTheHomePagesHost)
{
    const std::u16string home = LoadResourceText(StringResourceID(129, 600));
    // A search from the back that may only start at 0 is a test for a prefix. It must hold before
    // going on, since the next line counts on those eight characters.
    ASSERT_EQ(home.rfind(u"https://", 0), 0u) << NSTextPackage::UnicodeToUTF8(home, false);
    // Starts after the eight characters of the scheme, whose own slashes would otherwise end the
    // host too early. With no later slash the whole text is taken as the host.
    const std::u16string host = home.substr(0, home.find(u'/', 8));
    // More than eight characters means that something follows the scheme.
    ASSERT_GT(host.size(), 8u);
    const struct
    {
        int32_t entry;
        const char16_t* path;
    } pages[] = {{601, u"/util/tavorin/documentation.html"},
                 {602, u"/util/tavorin/loops.html"},
                 {603, u"/util/tavorin/support.html"}};
    for (const auto& page : pages)
        EXPECT_EQ(LoadResourceText(StringResourceID(129, page.entry)), host + page.path) << page.entry;
}
