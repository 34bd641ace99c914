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

using namespace NSSkarv;
using namespace NSSkarvUtils;
using NSTrasko::AlertResourceID;
using NSTrasko::MenuResourceID;
using NSTrasko::StringResourceID;

namespace {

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

class ProgramResources : public NSGlueTest::CGlueTest
{};

} // namespace

TEST_F(ProgramResources, EveryAlertShowsWithItsButtons)
{
    ASSERT_TRUE(NSTavorin::HaveProgramResources());
    for (int32_t list : {129, 1997}) {
        const std::vector<uint32_t> entries = EntriesOf("SALR", list);
        EXPECT_FALSE(entries.empty()) << list;
        for (uint32_t entry : entries) {
            const std::u16string markup = LoadAlertText(AlertResourceID(list, int32_t(entry)));
            std::u16string icon, title, message;
            std::vector<std::u16string> buttons;
            ASSERT_NO_THROW(SplitAlertMarkup(markup, icon, title, message, buttons)) << list << "/" << entry;
            EXPECT_FALSE(message.empty()) << entry;
            fControl->ScriptAlert(uint32_t(buttons.size()));
            EXPECT_EQ(ShowAlertWithArguments(AlertResourceID(list, int32_t(entry)), {u"name", u"1", u"2"}),
                      kAlertResultButton1 + uint32_t(buttons.size()) - 1)
                << list << "/" << entry;
            TAlertSpec shown{};
            ASSERT_TRUE(fControl->GetLastAlert(&shown));
            EXPECT_EQ(std::u16string(shown.fButton1), buttons[0]);
        }
    }
    // The alerts the code shows are among them.
    for (int32_t entry : {0,    1,    3,    1000, 1110, 1120, 1121, 1953, 2011, 2012, 2017,
                          2202, 2204, 2300, 2306, 2402, 2600, 2610, 2611, 2612, 2613})
        EXPECT_NO_THROW(LoadAlertText(AlertResourceID(129, entry))) << entry;
}

TEST_F(ProgramResources, TheMenuBarBuildsWithItsKeys)
{
    struct Case
    {
        int32_t entry;
        std::u16string title;
        std::u16string keys; // key characters of the items, in order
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
            if (item.fKey.fText[0])
                keys += item.fKey.fText[0];
            EXPECT_TRUE(item.fText[0] == 0 || item.fCommandId != 0) << c.entry;
        }
        EXPECT_EQ(keys, c.keys) << c.entry;
    }
    const TMenuItems view = LoadMenu(MenuResourceID(128, 12));
    EXPECT_EQ(view.back().fKey.fMask, GetModifierMask(fSkarv, kModifierIdNone)); // "#0f": no modifier
    EXPECT_EQ(view.front().fKey.fMask, GetModifierMask(fSkarv, kModifierIdCommand));
}

TEST_F(ProgramResources, TheStringsTheCodeNamesAreThere)
{
    std::vector<int32_t> entries = {2,   9,   10,  12,  20,  22,  76,  500,  601,   900,   901,
                                    902, 903, 904, 910, 911, 960, 962, 5001, 10011, 10100, 20204};
    for (int32_t e = 4000; e <= 4004; ++e)
        entries.push_back(e);
    for (int32_t e = 4012; e <= 4072; ++e)
        if (e < 4015 || e > 4019)
            if (e != 4025)
                entries.push_back(e);
    for (int32_t entry : entries)
        EXPECT_FALSE(LoadResourceText(StringResourceID(129, entry)).empty()) << entry;
    EXPECT_EQ(LoadResourceText(StringResourceID(129, 5001)), u"Bars:");
    EXPECT_EQ(FormatVersionText({1, 2, 3, 3, 2, 7}), u"1.2.3b2 (build 7)");
    EXPECT_EQ(LoadResourceText(StringResourceID(1997, 10)), u"Stop");
}
