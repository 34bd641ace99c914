// Texts of the resources through the library, the version text, alerts with the busy cursor,
// menus and key predicates, over the headless backend with the tests' own resources.

#include "gui/tests/GlueTestKit.h"

#include "gui/glue/Alerts.h"
#include "gui/glue/GlueProgramServices.h"
#include "gui/glue/BusyCursor.h"
#include "gui/glue/DialogResources.h"
#include "gui/glue/InputEvents.h"
#include "gui/glue/KeyPredicates.h"
#include "gui/glue/Menus.h"
#include "gui/glue/ResourceAccess.h"
#include "gui/glue/ResourceHelpers.h"
#include "gui/glue/ResourceText.h"

#include "base/Exceptions.h"
#include "base/TextConversion.h"
#include "platform/resources/DialogTemplate.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

using namespace NSSkarv;
using namespace NSSkarvUtils;
using namespace NSGlueTest;
using NSTrasko::AlertResourceID;
using NSTrasko::MenuResourceID;
using NSTrasko::StringResourceID;

namespace {

// Checks the glue functions by calling them and then reading back what reached the headless
// library. The fixture gives the tests fSkarv, the library, and fControl, which scripts it and
// inspects it. The usual path is to script an answer or clear the call log, call the glue, then
// compare the recorded alert, cursor or call count. An answer must be scripted before the alert
// that is to use it, and the log cleared before calls are counted. Tables of cases hold inputs
// beside expected results, and small helpers flatten library records into plain strings and
// structs that compare and print easily.
class GlueResources : public CGlueTest
{
protected:
    // Flattens the last alert record to "kind icon title|message|button1|button2|button3", or
    // "none" when the library has no alert to report. An empty button leaves its bars in place, so
    // a one-button alert ends in "OK||".
    std::string LastAlert()
    {
        TAlertSpec spec{};
        if (!fControl->GetLastAlert(&spec))
            return "none";
        // Reads up to the terminating zero and turns a unit above 127 into '?', which is why a
        // typographic apostrophe appears as "You?ve" in the expected strings.
        auto text = [](const char16_t* t) {
            std::string out;
            for (; *t; ++t)
                out += *t < 128 ? char(*t) : '?';
            return out;
        };
        return std::to_string(spec.fKind) + " " + std::to_string(spec.fIcon) + " " + text(spec.fTitle) + "|" +
               text(spec.fMessage) + "|" + text(spec.fButton1) + "|" + text(spec.fButton2) + "|" + text(spec.fButton3);
    }
    // The id starts at 0 and the call's result is not looked at, so a query that writes nothing
    // reads as 0.
    uint32_t ShownCursor()
    {
        uint32_t id = 0;
        fControl->GetCursorId(&id);
        return id;
    }
};

// Makes a printable ASCII form, not real UTF-8: a UTF-16 unit above 127 becomes one '?', so a
// surrogate pair gives two. Different non-ASCII texts can therefore compare equal after this step.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

} // namespace

TEST_F(GlueResources, TextsComeFromTheResourcesThroughTheLibrary)
{
    EXPECT_EQ(LoadResourceText(StringResourceID(1997, 5001)), u"Bars:");
    EXPECT_EQ(LoadResourceText(StringResourceID(1997, 20204)), u"_Copy Loop");
    // Only the first 18 units are compared, which is the bracketed title with its semicolon; the
    // items are checked in the menu test.
    EXPECT_EQ(LoadMenuText(MenuResourceID(300, 10)).substr(0, 18), u"[File menu title];");
    EXPECT_EQ(LoadStringText(StringResourceID(1997, 5001)), u"Bars:");
    // Three ways to have no text: an entry without text in a list that exists, a list that does
    // not exist, and a default-built id. They must throw rather than give an empty string.
    EXPECT_ANY_THROW(LoadResourceText(StringResourceID(1997, 4)));
    EXPECT_ANY_THROW(LoadResourceText(StringResourceID(1234, 1)));
    EXPECT_ANY_THROW(LoadResourceText(NSTrasko::TResourceID()));

    // The rows fix the format. A zero third number is left out, and the fourth picks the letter: 2
    // gives a, 3 gives b, 4 gives f, while 0 and 5 both give d. The fifth follows the letter, but
    // 4 with a fifth of 0 adds no suffix, so {2, 0, 0, 4, 0, 77} reads "2.0 (build 77)". Version
    // 0.0 reads "n/a".
    struct Case
    {
        NSTrasko::CVersionNumber version;
        std::u16string text;
    } const cases[] = {
        {{1, 2}, u"1.2"},
        {{1, 2, 3, 3, 2}, u"1.2.3b2"},
        {{2, 0, 0, 4, 0, 77}, u"2.0 (build 77)"},
        {{1, 0, 0, 4, 1, 5}, u"1.0f1 (build 5)"},
        {{3, 1, 0, 2, 4}, u"3.1a4"},
        {{3, 1, 0, 0, 1}, u"3.1d1"},
        {{3, 1, 0, 5, 1}, u"3.1d1"},
        {{0, 0}, u"n/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatVersionText(c.version), c.text) << Utf8(c.text);
}

// Pins the markup grammar. A bracket straight after the icon is the title; otherwise the title
// stays empty. Later brackets are buttons, handed back last first, so "[No][Yes]" gives Yes,No.
// Text after a button still joins the message: "one[OK] two" gives "one two". A backslash escapes
// brackets but stays in the text before an ordinary letter. An unclosed bracket, a lone backslash
// at the end or markup without a button throws.
TEST(GlueAlertMarkup, SplitsIntoIconTitleMessageAndButtonsLastFirst)
{
    struct Case
    {
        std::u16string markup;
        std::string expected; // icon|title|message|buttons, last first; "throws"
    } const cases[] = {
        {u"[NOTE]Hello[OK]", "NOTE||Hello|OK"},
        {u"[NOTE]Move?[No][Yes]", "NOTE||Move?|Yes,No"},
        {u"[WARN][T]A\\[x\\]B[OK]", "WARN|T|A[x]B|OK"},
        {u"[NOTE][T]one[OK] two", "NOTE|T|one two|OK"},
        {u"[STOP][a\\]b]c[O\\]K]", "STOP|a]b|c|O]K"},
        {u"[NOTE]\\x[OK]", "NOTE||\\x|OK"},
        {u"[NOTE][T]M[A][B][C][D]", "NOTE|T|M|D,C,B,A"},
        {u"[NOT][T]M[OK]", "throws"},
        {u"NOTE]M[OK]", "throws"},
        {u"[NOTE][T]M", "throws"},
        {u"[NOTE][T]M[OK", "throws"},
        {u"[NOTE][T]M[OK]\\", "throws"},
        {u"", "throws"},
    };
    for (const Case& c : cases) {
        std::u16string icon, title, message;
        std::vector<std::u16string> buttons;
        std::string got;
        // Only std::invalid_argument counts as the expected refusal; another exception type
        // escapes and fails the test.
        try {
            SplitAlertMarkup(c.markup, icon, title, message, buttons);
            got = Utf8(icon) + "|" + Utf8(title) + "|" + Utf8(message) + "|";
            for (size_t i = 0; i < buttons.size(); ++i) {
                if (i)
                    got += ',';
                got += Utf8(buttons[i]);
            }
        } catch (const std::invalid_argument&) {
            got = "throws";
        }
        EXPECT_EQ(got, c.expected) << Utf8(c.markup);
    }
    // A CR LF pair counts as one break, so the first two control characters give a single U+2029
    // and not two.
    EXPECT_EQ(NormalizeLineBreaks(u"a\r\nb\rc\nd"), u"a\u2029b\u2029c\u2029d");
    EXPECT_EQ(DoubleUnderscores(u"_a_"), u"__a__");
    TAlertSpec spec = MakeAlertSpec(kAlertTwoButtons, kAlertIconNote, u"", u"m", u"Yes", u"", u"Cancel");
    EXPECT_FALSE(IsValidAlertSpec(spec)); // a third button without a second
    spec = MakeAlertSpec(kAlertTwoButtons, kAlertIconNote, u"", u"m", u"Yes", u"No", u"");
    EXPECT_TRUE(IsValidAlertSpec(spec));
}

// The script value is the number of the button to press, and the result must name the same button.
// The recorded kind follows the buttons: 14000 for one, 14001 for two, 14003 for three. The texts
// fill the places in the message in order, so 40, 32 and 32 give "40 slices" and then "32" twice.
TEST_F(GlueResources, AlertsShowTheirRecordAndAnswerThePressedButton)
{
    struct Case
    {
        int32_t entry;
        std::vector<std::u16string> texts;
        uint32_t script;
        uint32_t result;
        std::string shown;
    } const cases[] = {
        {1, {}, 1, kAlertResultButton1, "14000 25 |Hello|OK||"},
        {2,
         {},
         1,
         kAlertResultButton1,
         "14001 25 |Do you want to move the left locator to the first slice point?|Yes|No|"},
        {2,
         {},
         2,
         kAlertResultButton2,
         "14001 25 |Do you want to move the left locator to the first slice point?|Yes|No|"},
        {3,
         {u"40", u"32", u"32"},
         1,
         kAlertResultButton1,
         "14001 25 Too many slices!|You?ve got 40 slices, but a file of this type can only use 32. Would you like to "
         "use the first 32 slices?|OK|Cancel|"},
        // A name with brackets stays text: it adds no button and does not end the message.
        {4,
         {u"a[b]\\c"},
         3,
         kAlertResultButton3,
         "14003 26 The file already exists!|There is already a file by the name ?a[b]\\c?.|Cancel|Replace All|Replace"},
    };
    for (const Case& c : cases) {
        // The answer has to be queued first, because showing the alert takes it.
        fControl->ScriptAlert(c.script);
        EXPECT_EQ(ShowAlertWithArguments(AlertResourceID(200, c.entry), c.texts), c.result) << c.entry;
        EXPECT_EQ(LastAlert(), c.shown);
        // The depth must be back at zero once the alert has returned, or later code would believe
        // an alert is still up.
        EXPECT_EQ(GetAlertDepth(), 0u);
    }
    EXPECT_THROW(ShowAlert(AlertResourceID(200, 5)), std::invalid_argument);
    EXPECT_THROW(ShowAlert(AlertResourceID(200, 1), true), std::invalid_argument); // one button, alternate
    fControl->ScriptAlert(2);
    // The alternate form of a two-button alert records kind 14002 where the plain form records
    // 14001; the answer is passed back in the same way.
    EXPECT_EQ(ShowAlert(AlertResourceID(200, 2), true), kAlertResultButton2);
    EXPECT_EQ(LastAlert().substr(0, 9), "14002 25 ");

    // Titles up to 1023 units.
    fControl->ScriptAlert(1);
    EXPECT_EQ(ShowAlertText(u"[NONE][" + std::u16string(1023, u't') + u"]m[OK]"), kAlertResultButton1);
    // Clearing the log here makes the count below cover only the refused alert, which must be
    // turned down before the library is called.
    fControl->ClearCallLog();
    EXPECT_THROW(ShowAlertText(u"[NONE][" + std::u16string(1024, u't') + u"]m[OK]"), std::invalid_argument);
    EXPECT_EQ(CountCalls("ShowAlert"), 0u);
    // Nothing is left in the queue, so each scripted answer went to an alert that was really shown
    // and the refused ones took none.
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
}

// The layers below reach texts and alerts through the program services.
TEST_F(GlueResources, ProgramServicesGoThroughTheGlue)
{
    // Supplies only the progress hook, which returns null because nothing in this test starts a
    // lengthy operation. The text and alert methods under test are the inherited ones.
    struct CServices final : NSSkarvGlue::CGlueProgramServices
    {
        std::unique_ptr<NSTrasko::IProgressReporter> BeginLengthyOperation(const std::u16string&, bool) override
        {
            return nullptr;
        }
    } services;
    // Calling through the interface checks the virtual overrides, the way a caller that knows only
    // IProgramServices reaches them.
    NSTrasko::IProgramServices& base = services;
    EXPECT_EQ(base.LoadResourceText(StringResourceID(1997, 5001)), u"Bars:");
    fControl->ScriptAlert(2);
    EXPECT_EQ(base.ShowAlertWithArguments(AlertResourceID(200, 3), {u"40", u"32", u"32"}), kAlertResultButton2);
    EXPECT_EQ(LastAlert().substr(0, 26), "14001 25 Too many slices!|");
    fControl->ScriptAlert(1);
    EXPECT_EQ(base.ShowMarkupAlert(u"[STOP][Title]Message[OK]"), kAlertResultButton1);
    EXPECT_EQ(LastAlert(), "14000 24 Title|Message|OK||"); // STOP
    // The markup rules hold on this path too: without a button the call throws invalid_argument
    // instead of showing something.
    EXPECT_THROW(base.ShowMarkupAlert(u"[NOTE]no button"), std::invalid_argument);
}

TEST_F(GlueResources, TheBusyCursorNestsAndGivesWayToAlerts)
{
    fControl->ClearCallLog();
    {
        CBusyCursor outer;
        EXPECT_EQ(ShownCursor(), 1400u);
        {
            CBusyCursor inner;
            // The inner scope only raises the depth to 2. Its end must neither clear the cursor
            // nor create it again, which the counts of one CreateCursor 1400 and no SetCursor 0
            // confirm.
            EXPECT_EQ(GetBusyCursorDepth(), 2u);
        }
        EXPECT_EQ(ShownCursor(), 1400u);
        EXPECT_EQ(CountCalls("CreateCursor 1400"), 1u);
        EXPECT_EQ(CountCalls("SetCursor 0"), 0u);

        // An alert clears the cursor while it is up and sets it again after, also when it fails.
        class CLooker final : public IHeadlessIdleHandler
        {
        public:
            explicit CLooker(ISkarvHeadless* control) : fControl(control) {}
            bool NestedLoopIdle(uint32_t) override
            {
                fControl->GetCursorId(&fSeen);
                return false;
            }
            ISkarvHeadless* fControl;
            uint32_t fSeen{99};
        } looker(fControl);
        fControl->ScriptAlert(1);
        ShowAlert(AlertResourceID(200, 1));
        EXPECT_EQ(CountCalls("SetCursor 0"), 1u);
        EXPECT_EQ(ShownCursor(), 1400u);
        // The cursor is created afresh after the alert rather than kept: once for the outer scope
        // and once when the alert ends.
        EXPECT_EQ(CountCalls("CreateCursor 1400"), 2u);
        // This alert throws while the cursor is already cleared. The cursor must come back during
        // unwinding, so the suspension has to be undone by a destructor and not by code after the
        // call.
        EXPECT_THROW(ShowAlertText(u"[NOTE]no button"), std::invalid_argument);
        EXPECT_EQ(ShownCursor(), 1400u);
        EXPECT_EQ(GetBusyCursorDepth(), 1u);

        // A busy scope that begins under a suspension only counts; the cursor comes when it ends.
        {
            CBusyCursorSuspender suspended;
            // Locals are destroyed in reverse order, so this scope ends before the suspension
            // does. The cursor that then returns belongs to the outer scope, which is still open.
            CBusyCursor during;
            EXPECT_EQ(CountCalls("SetCursor 0"), 3u); // the alert, the failed alert, this suspension
        }
        // Four creations in total: the outer scope, then the returns after the shown alert, the
        // failed alert and the suspension.
        EXPECT_EQ(CountCalls("CreateCursor 1400"), 4u);
        EXPECT_EQ(ShownCursor(), 1400u);
    }
    EXPECT_NE(ShownCursor(), 1400u);
    EXPECT_EQ(GetBusyCursorDepth(), 0u);

    // A library that cannot make the cursor: the scope still counts.
    fControl->FailNext("CreateCursor", kSkarvOutOfMemory);
    {
        // The constructor must swallow the failure, and the destructor must still lower the depth.
        // Otherwise the count would stay at 1 and later scopes would be taken for nested ones.
        CBusyCursor failed;
        EXPECT_EQ(GetBusyCursorDepth(), 1u);
    }
    EXPECT_EQ(GetBusyCursorDepth(), 0u);
    fControl->ClearCallLog();
    Beep();
    EXPECT_EQ(CountCalls("Beep"), 1u);
}

// An interceptor takes matching alerts for as long as it lives and answers them with button 1. The
// library is not asked, so those alerts need no scripted answer. The inner interceptor also takes
// the two-button alert that the outer one lets through.
TEST_F(GlueResources, InterceptorsTakeAlertsByTheirButtons)
{
    struct CRecorder final : IAlertHandler
    {
        void HandleAlert(const std::u16string& markup, const std::vector<std::u16string>& texts) override
        {
            // Keeps the markup plus the first argument only. The handler gets the two separately:
            // "Hello" has no place for the argument, yet "x" still arrives.
            fTaken.push_back(Utf8(markup) + (texts.empty() ? "" : " " + Utf8(texts[0])));
        }
        std::vector<std::string> fTaken;
    } recorder;
    {
        CAlertInterceptor single(recorder, kInterceptSingleButtonAlerts);
        EXPECT_EQ(ShowAlertWithArgument(AlertResourceID(200, 1), u"x"), kAlertResultButton1);
        fControl->ScriptAlert(2);
        // The scripted 2 proves that the library answered here; an intercepted alert would have
        // given button 1.
        EXPECT_EQ(ShowAlert(AlertResourceID(200, 2)), kAlertResultButton2); // two buttons: shown
        {
            CAlertInterceptor all(recorder, kInterceptAllAlerts);
            EXPECT_EQ(ShowAlert(AlertResourceID(200, 2)), kAlertResultButton1);
        }
    }
    ASSERT_EQ(recorder.fTaken.size(), 2u);
    EXPECT_EQ(recorder.fTaken[0], "[NOTE]Hello[OK] x");
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
}

namespace {

// A flat, comparable form of a menu item. The parent is an index into the same list, or T at the
// top level; a key of 0 means no key. Flags default to 0 so that most expected rows can leave them
// out.
struct TParsedItem
{
    uint32_t parent;
    std::string text;
    uint32_t command;
    char key;
    uint32_t modifierId;
    uint32_t flags{0};
};

// Turns parsed items into rows. The item holds a modifier mask, so the id is found again by asking
// the library for the mask of one id after another and taking the first match. This relies on the
// ids running without gaps from kModifierIdNone to kModifierIdShift. An item without a key, or
// with a mask that fits no id, keeps id 0.
std::vector<TParsedItem> Describe(const TMenuItems& items, ISkarv* skarv)
{
    std::vector<TParsedItem> out;
    for (const TMenuItem& item : items) {
        uint32_t modifierId = 0;
        if (item.fKey.fText[0])
            for (uint32_t id = kModifierIdNone; id <= kModifierIdShift; ++id)
                if (GetModifierMask(skarv, id) == item.fKey.fMask) {
                    modifierId = id;
                    break;
                }
        out.push_back({item.fParentIndex, Utf8(GetMenuItemText(item)), item.fCommandId, char(item.fKey.fText[0]),
                       modifierId, item.fFlags});
    }
    return out;
}

// Lets EXPECT_EQ compare whole vectors of rows. A field added to the struct must be added here
// too, or differences in it would pass unnoticed.
bool operator==(const TParsedItem& a, const TParsedItem& b)
{
    return a.parent == b.parent && a.text == b.text && a.command == b.command && a.key == b.key &&
           a.modifierId == b.modifierId && a.flags == b.flags;
}

// GoogleTest finds this by its name and argument type and prints rows readably on failure. The
// signed cast shows a top-level parent as -1.
void PrintTo(const TParsedItem& i, std::ostream* os)
{
    *os << "{" << int32_t(i.parent) << " '" << i.text << "' =" << i.command << " #" << (i.key ? i.key : '0') << " "
        << i.modifierId << " f" << i.flags << "}";
}

constexpr uint32_t T = kTopLevel;
constexpr uint32_t kNone = kModifierIdNone;
constexpr uint32_t kCommand = kModifierIdCommand;

} // namespace

// Pins the menu text grammar. Semicolons separate the title and the items, '?' ends a name, '#'
// gives the key and '=' the command. A digit before the key picks the modifiers: "#0f" is f alone,
// "#2k" is command and shift, and with no digit or with 1 or 9 it is command. "+Sub+a" puts a
// under Sub, and neighbours with the same submenu name share one parent. "-" alone is a separator,
// while "- " is ordinary text. A command that is not a number reads as 0.
TEST_F(GlueResources, MenuTextsParseIntoItems)
{
    struct Case
    {
        std::u16string text;
        std::string title;
        std::vector<TParsedItem> items;
    } const cases[] = {
        {u"", "", {}},
        {u"Title?x", "Title", {}},
        {u"T;;b", "T", {{T, "", 0, 0, 0}, {T, "b", 0, 0, 0}}},
        {u"T;\r\n\t_Open\u2026#O=50004", "T", {{T, "_Open?", 50004, 'O', kCommand}}},
        {u"T;Scroll _During Playback#0f=20308", "T", {{T, "Scroll _During Playback", 20308, 'f', kNone}}},
        {u"T;a#2k=1;b#3k=2;c#4k=3;d#1x=4;e#9y=5;f#g",
         "T",
         {{T, "a", 1, 'k', kModifierIdCommandShift},
          {T, "b", 2, 'k', kModifierIdCommandAlt},
          {T, "c", 3, 'k', kModifierIdShift},
          {T, "d", 4, 'x', kCommand},
          {T, "e", 5, 'y', kCommand},
          {T, "f", 0, 'g', kCommand}}},
        {u"T;name?x=5;bad=abc", "T", {{T, "name", 5, 0, 0}, {T, "bad", 0, 0, 0}}},
        {u"T;+Sub+a;+Sub+b;c",
         "T",
         {{T, "Sub", 0, 0, 0, kMenuItemEnabled}, {0, "a", 0, 0, 0}, {0, "b", 0, 0, 0}, {T, "c", 0, 0, 0}}},
        {u"T;+A+a;+B+b",
         "T",
         {{T, "A", 0, 0, 0, kMenuItemEnabled},
          {0, "a", 0, 0, 0},
          {T, "B", 0, 0, 0, kMenuItemEnabled},
          {2, "b", 0, 0, 0}}},
        {u"T;+A+a;+A+-;-;- ",
         "T",
         {{T, "A", 0, 0, 0, kMenuItemEnabled},
          {0, "a", 0, 0, 0},
          {0, "", 0, 0, 0},
          {T, "", 0, 0, 0},
          {T, "- ", 0, 0, 0}}},
        {u"T;+Solo", "T", {{T, "Solo", 0, 0, 0, kMenuItemEnabled}, {0, "Solo", 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        std::u16string title;
        const TMenuItems items = ParseMenuText(c.text, title);
        EXPECT_EQ(Utf8(title), c.title) << Utf8(c.text);
        EXPECT_EQ(Describe(items, fSkarv), c.items) << Utf8(c.text);
    }

    // The file menu of the resources, parsed once.
    fControl->ClearCallLog();
    std::u16string title;
    // A loaded menu is kept for the process, so the library is asked for its text once and later
    // loads are served from the parsed list.
    TMenuItems file = LoadMenu(MenuResourceID(300, 10), title);
    EXPECT_EQ(title, u"[File menu title]");
    const std::vector<TParsedItem> expected = {
        {T, "_Open?", 50004, 'O', kCommand},
        {T, "_Close", 50005, 'W', kCommand},
        {T, "", 0, 0, 0},
        {T, "Get _Info", 20108, 'I', kCommand},
        {T, "", 0, 0, 0},
        {T, "_Save", 50006, 'S', kCommand},
        {T, "Save _As?", 50007, 0, 0},
        {T, "", 0, 0, 0},
        {T, "_Export?", 20106, 'E', kCommand},
        {T, "", 0, 0, 0},
    };
    EXPECT_EQ(Describe(file, fSkarv), expected);
    // The text is fetched by the first load in the process (an earlier test may have made it).
    const size_t fetched = CountCalls("GetText");
    EXPECT_LE(fetched, 1u);
    // Changes the caller's list. The second load must still show flags of 0, which proves that
    // callers get copies and cannot alter the kept menu.
    file[0].fFlags = 99;
    std::u16string again;
    const TMenuItems second = LoadMenu(MenuResourceID(300, 10), again);
    EXPECT_EQ(again, title);
    EXPECT_EQ(second[0].fFlags, 0u);
    EXPECT_EQ(CountCalls("GetText"), fetched);
    // A failed load is not remembered: both attempts ask the library again, so the count grows by
    // two.
    EXPECT_ANY_THROW(LoadMenu(MenuResourceID(300, 11)));
    EXPECT_ANY_THROW(LoadMenu(MenuResourceID(300, 11)));
    EXPECT_EQ(CountCalls("GetText"), fetched + 2);
}

TEST_F(GlueResources, MenuListsAreEditedByCommandAndKeepTheirParents)
{
    std::u16string title;
    TMenuItems items = ParseMenuText(u"T;a=1;+G+b=2;+G+c=3;d=4;d2=4", title);
    // 0 a, 1 G, 2 b(1), 3 c(1), 4 d, 5 d2
    SetMenuItemFlag(items, 4, true);
    // These edits find their item by command, not by index, and the first match wins. Command 4
    // belongs to both d and d2, so only index 4 is enabled.
    SetMenuItemChecked(items, 2, true);
    SetMenuItemText(items, 1, std::u16string(300, u'x'));
    SetMenuItemKey(items, 3, u'q', kModifierIdShift, true, fSkarv);
    SetMenuItemFlag(items, 77, true); // no such command: nothing
    EXPECT_EQ(items[4].fFlags, uint32_t(kMenuItemEnabled));
    EXPECT_EQ(items[5].fFlags, 0u);
    EXPECT_EQ(items[2].fFlags, uint32_t(kMenuItemChecked));
    // The 300 units are cut to 255 instead of being refused or overrunning the item's text.
    EXPECT_EQ(GetMenuItemText(items[0]).size(), 255u);
    EXPECT_EQ(items[3].fKey.fText[0], u'q');
    EXPECT_EQ(items[3].fFlags, uint32_t(kMenuItemKeyFlag));
    EXPECT_EQ(FindMenuItem(items, 4), 4u);
    EXPECT_EQ(FindMenuItem(items, 77), kNoMenuItem);
    // An empty list has no item for command 0 either, so 0 is not taken as a match for nothing.
    EXPECT_EQ(FindMenuItem({}, 0), kNoMenuItem);

    // Parents are indexes into the same list, so an insertion or removal must also renumber the
    // parents behind it. The signed form shows the top level as -1.
    auto parents = [](const TMenuItems& list) {
        std::vector<int32_t> out;
        for (const TMenuItem& item : list)
            out.push_back(int32_t(item.fParentIndex));
        return out;
    };
    TMenuItems edited = items;
    // The new item at 0 moves G from index 1 to 2, so the parents of b and c must change from 1 to
    // 2 as well.
    InsertSeparator(edited, 0);
    EXPECT_EQ(parents(edited), (std::vector<int32_t>{-1, -1, -1, 2, 2, -1, -1}));
    InsertMenuItem(edited, 4, MakeMenuItem(2, u"new", 0, 9));
    EXPECT_EQ(parents(edited), (std::vector<int32_t>{-1, -1, -1, 2, 2, 2, -1, -1}));
    RemoveMenuItem(edited, 0);
    EXPECT_EQ(parents(edited), (std::vector<int32_t>{-1, -1, 1, 1, 1, -1, -1}));
    // The inserted list brings its own indexes: H is 0 there and lands at 1, so x gets parent 1. G
    // moves from 1 to 4, and its three children follow it.
    InsertMenuItems(edited, 1, ParseMenuText(u"T;+H+x;y", title));
    EXPECT_EQ(parents(edited), (std::vector<int32_t>{-1, -1, 1, -1, -1, 4, 4, 4, -1, -1}));
    // The item is made as a top-level one but takes index 1, H, as its parent. It goes in behind
    // H's existing child, which pushes G to 5.
    AddSubmenuItems(edited, 1, {MakeMenuItem(T, u"z", 0, 0)});
    EXPECT_EQ(parents(edited), (std::vector<int32_t>{-1, -1, 1, 1, -1, -1, 5, 5, 5, -1, -1}));
    EXPECT_THROW(InsertMenuItemCopy(edited, 0, items, 99, true), std::out_of_range);
    // Copies d2 to the front; the last argument enables the copy, while the source item still has
    // flags of 0.
    InsertMenuItemCopy(edited, 0, items, 5, true);
    EXPECT_EQ(GetMenuItemText(edited[0]), u"d2");
    EXPECT_EQ(edited[0].fFlags, uint32_t(kMenuItemEnabled));

    TMenuItems tail = ParseMenuText(u"T;a;-", title);
    InsertSeparatorIfNeeded(tail, 2); // the last item is a separator already
    EXPECT_EQ(tail.size(), 2u);
    // Nothing stands before index 0, so a separator is added there; at the end the existing one
    // was enough.
    InsertSeparatorIfNeeded(tail, 0);
    EXPECT_EQ(tail.size(), 3u);
    ClearMenuItemKeys(items);
    // Clearing removes the key itself but leaves kMenuItemKeyFlag set, so that flag alone does not
    // mean that an item has a key.
    EXPECT_EQ(items[3].fKey.fText[0], 0);
    EXPECT_EQ(items[3].fFlags, uint32_t(kMenuItemKeyFlag));
}

TEST_F(GlueResources, MenusOfTheLibrarysMenuObject)
{
    class CMenu final : public IMenu
    {
    public:
        uint32_t GetItemCount(uint32_t, uint32_t* count) override
        {
            fCalls.push_back("count");
            *count = uint32_t(fItems.size());
            return kSkarvSuccess;
        }
        uint32_t GetItems(uint32_t, TMenuItem* items, uint32_t byteSize) override
        {
            fCalls.push_back("get " + std::to_string(byteSize));
            // The items are copied even when fFail is set, so it is the returned code, and not
            // absent data, that must make GetMenuItems throw.
            std::copy(fItems.begin(), fItems.end(), items);
            return fFail;
        }
        uint32_t SetItems(uint32_t, const TMenuItem* items, uint32_t byteSize) override
        {
            fCalls.push_back("set " + std::to_string(byteSize));
            // Sizes cross this interface in bytes and are divided back into items here: two items
            // of 576 bytes make the 1152 checked below.
            fItems.assign(items, items + byteSize / sizeof(TMenuItem));
            return kSkarvSuccess;
        }
        uint32_t SetMenuTitle(uint32_t, const char16_t*) override { return kSkarvSuccess; }
        uint32_t GetStandardItemFlags(uint32_t[5]) override { return kSkarvSuccess; }
        uint32_t SetStandardItemFlags(const uint32_t[5]) override { return kSkarvSuccess; }
        TMenuItems fItems;
        std::vector<std::string> fCalls;
        uint32_t fFail{kSkarvSuccess};
    } menu;
    EXPECT_TRUE(GetMenuItems(&menu, 0).empty());
    // With a count of zero the glue stops after the first call and does not ask for items.
    EXPECT_EQ(menu.fCalls, std::vector<std::string>{"count"});
    SetMenuItems(&menu, 0, {MakeEmptyMenuItem(), MakeMenuItem(0, u"a", 0, 5)});
    const TMenuItems read = GetMenuItems(&menu, 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].fCommandId, 5u);
    EXPECT_EQ(menu.fCalls.back(), "get 1152");
    menu.fFail = kSkarvLogicError;
    EXPECT_ANY_THROW(GetMenuItems(&menu, 0));
    static_assert(sizeof(TMenuItem) == 576);
}

TEST_F(GlueResources, KeyPredicatesAskTheLibrary)
{
    auto key = [](uint32_t code, uint32_t modifiers) {
        TKeyEvent event{};
        event.fKind = 50;
        event.fKey.fCode = code;
        event.fKey.fModifiers = modifiers;
        return event;
    };
    // Steps through the even values 0 to 30, which are the 16 combinations of the bits 2, 4, 8 and
    // 16. Escape must be recognized under each of them.
    for (uint32_t mask = 0; mask <= 30; mask += 2) {
        EXPECT_TRUE(IsEscapeKey(key(kKeyEscape, mask))) << mask;
        EXPECT_FALSE(IsEscapeKey(key('a', mask))) << mask;
    }

    EXPECT_TRUE(KeyEventMatches(key('k', kModifierControl), 'k', kModifierControl));
    // A plain match compares the modifiers exactly: Control held where none is expected is a
    // mismatch. Only the IgnoringModifiers form lets them differ.
    EXPECT_FALSE(KeyEventMatches(key('k', kModifierControl), 'k', 0));
    EXPECT_TRUE(KeyEventMatchesIgnoringModifiers(key('5', kModifierShift | kModifierControl), '5'));
    EXPECT_TRUE(
        KeyEventMatchesModifierId(key('z', GetModifierMask(fSkarv, kModifierIdCommand)), 'z', kModifierIdCommand));
    EXPECT_TRUE(IsDeleteKey(key(kKeyDelete, 0), kModifierIdNone));
    // Backspace counts as a delete key just as Delete does, but the modifiers must still equal
    // those of the given id.
    EXPECT_TRUE(IsDeleteKey(key(kKeyBackspace, 0), kModifierIdNone));
    const uint32_t command = GetModifierMask(fSkarv, kModifierIdCommand);
    EXPECT_FALSE(IsDeleteKey(key(kKeyDelete, command), kModifierIdNone));
    EXPECT_TRUE(IsDeleteKey(key(kKeyDelete, command), kModifierIdCommand));
}

TEST_F(GlueResources, DialogTemplatesReadIntoPixelsKindsAndTexts)
{
    using namespace NSTrasko;
    NSTrasko::FlushDialogCache();
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. So 192 * 7 / 4 = 336, and 63 * 15 / 8 = 118.125, which is cut to 118.
    const CDialogResource dialog(DialogResourceID(1116));
    EXPECT_EQ(dialog.GetTitle(), u"Export Settings");
    // 192 x 63 dialog units with the base units (7, 15): 336 x 118 pixels.
    EXPECT_EQ(dialog.GetExactSize(), NSTrasko::CPointBase(336, 118));
    struct Case
    {
        uint32_t id;
        uint32_t kind;
        std::u16string text;
        uint32_t alignment;
    } const cases[] = {
        {100, kDialogItemStaticText, u"Format:", 0},
        {101, kDialogItemComboBox, u"", 0},
        {102, kDialogItemCheckBox, u"&Use slices", 0},
        {103, kDialogItemSlider, u"", 0},
        {104, kDialogItemStaticText, u"A&B", 2},
        {1, kDialogItemPushButton, u"OK", 0},
        {105, kDialogItemIcon, u"", 0},
    };
    ASSERT_EQ(dialog.GetItems().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CDialogItem& item = dialog.GetItems()[i];
        EXPECT_EQ(item.GetID(), cases[i].id);
        EXPECT_EQ(item.GetKind(), cases[i].kind) << cases[i].id;
        EXPECT_EQ(item.GetText(), cases[i].text) << cases[i].id;
        EXPECT_EQ(item.GetAlignment(), cases[i].alignment) << cases[i].id;
    }
    // The 1 here is the item's id, not its place in the list, where it stands sixth.
    EXPECT_EQ(dialog.GetItemRect(1), DialogUnitsToPixels(NSTrasko::CRect(135, 42, 185, 56), 1));
    EXPECT_THROW(dialog.GetItem(999), NSCorvel::XNotFound);
    int32_t width = 0, height = 0;
    CDialogResource::GetSize(DialogResourceID(1116), width, height);
    EXPECT_EQ(width, 336);
    EXPECT_THROW(LoadDialogResource(DialogResourceID(1117)), std::runtime_error);

    // The older template form reads as the extended one; class names and the ampersand rule.
    NSResources::TDialogTemplate t;
    t.style = 0x80C800C8;
    t.cx = 100;
    t.cy = 50;
    t.title = u"T";
    t.pointSize = 9;
    t.typeface = u"Segoe UI";
    // Builds an item whose class is either a number, as {true, 0x82, u""}, or a name, as {false,
    // 0, u"SysTabControl32"}. The size is fixed because only kinds and texts are compared.
    auto item = [](uint32_t id, NSResources::TNameOrOrdinal cls, std::u16string title, uint32_t style) {
        NSResources::TDialogItemTemplate i;
        i.id = id;
        i.windowClass = std::move(cls);
        i.title.name = std::move(title);
        i.style = style;
        i.cx = 10;
        i.cy = 10;
        return i;
    };
    t.items = {item(1, {false, 0, u"SysTabControl32"}, u"", 0),  item(2, {false, 0, u""}, u"", 0),
               item(3, {true, 0x82, u""}, u"A&B&C", 0x50000000), item(4, {true, 0x80, u""}, u"&Play", 0x50000000),
               item(5, {true, 0x82, u""}, u"&Play", 0x50000001), item(6, {true, 0x80, u""}, u"g", 7)};
    // The same template is written in both forms and must read back to the same list. Static texts
    // lose their ampersands, so "A&B&C" gives "ABC", while a button keeps "&Play". Class 0x80 is a
    // push button with style 0x50000000 but a group box with style 7.
    const std::vector<uint8_t> extended = NSResources::WriteDialogTemplate(t);
    t.extended = false;
    const std::vector<uint8_t> older = NSResources::WriteDialogTemplate(t);
    for (const auto* bytes : {&extended, &older}) {
        const CDialogResource parsed = ParseDialogTemplate(bytes->data(), bytes->size(), 1);
        std::vector<std::pair<uint32_t, std::string>> got;
        for (const CDialogItem& i : parsed.GetItems())
            got.emplace_back(i.GetKind(), Utf8(i.GetText()));
        EXPECT_EQ(got, (std::vector<std::pair<uint32_t, std::string>>{
                           {kDialogItemTabControl, ""},
                           {kDialogItemNoClass, ""},
                           {kDialogItemStaticText, "ABC"},
                           {kDialogItemPushButton, "&Play"},
                           {kDialogItemStaticText, "Play"},
                           {kDialogItemGroupBox, "g"},
                       }));
    }
    // Three bytes short, the last item is incomplete. The reader must notice the end of the data
    // and throw, not read past it.
    EXPECT_THROW(ParseDialogTemplate(extended.data(), extended.size() - 3, 1), NSCorvel::XFormatViolation);
}

TEST_F(GlueResources, ResourceHelpers)
{
    // An empty part in the middle is kept, so the positions of the later parts stay meaningful.
    EXPECT_EQ(SplitResourceText(StringResourceID(1997, 7)), (std::vector<std::u16string>{u"a", u"b", u"", u"c"}));
    EXPECT_EQ(SplitResourceText(StringResourceID(1997, 8)), (std::vector<std::u16string>{u"a", u"b"}));
    const TMenuItem item = MakeMenuItemFromResource(StringResourceID(1997, 20204), 7, true, true);
    EXPECT_EQ(GetMenuItemText(item), u"_Copy Loop");
    EXPECT_EQ(item.fFlags, uint32_t(kMenuItemEnabled | kMenuItemChecked));
    EXPECT_EQ(item.fParentIndex, kTopLevel);
    TKeyEvent event{};
    event.fKind = 50;
    event.fKey.fCode = 'c';
    event.fKey.fModifiers = GetModifierMask(fSkarv, kModifierIdCommand);
    EXPECT_TRUE(IsCommandKeyCharacter(event, u'c'));
    event.fKey.fModifiers = 0;
    // The character alone is not enough; the command modifier must be held as well.
    EXPECT_FALSE(IsCommandKeyCharacter(event, u'c'));

    // A keypad key matches whatever modifiers are held; the same character elsewhere does not.
    event.fKey.fCode = '7';
    EXPECT_FALSE(IsKeypadCharacter(event, u'7'));
    event.fKey.fKeypad = 1;
    event.fKey.fModifiers = GetModifierMask(fSkarv, kModifierIdCommand);
    EXPECT_TRUE(IsKeypadCharacter(event, u'7'));
    EXPECT_FALSE(IsKeypadCharacter(event, u'8'));
}

TEST_F(GlueResources, WholeResourcesAreCopiedOut)
{
    using namespace NSTrasko;
    const COpenResourceFile program(true);
    const TResourceID dialog = DialogResourceID(1116);
    ASSERT_TRUE(program.HasResource(dialog));
    EXPECT_TRUE(program.HasResource(StringResourceID(1997, 4))); // an entry is found as its whole list
    EXPECT_FALSE(program.HasResource(DialogResourceID(1117)));
    EXPECT_FALSE(program.HasResource(TResourceID()));
    uint64_t size = 0;
    // Gives the resource's bytes and their size, which serve as the reference for the copies
    // checked below.
    const uint8_t* data = LoadResourceData(program.GetModule(), dialog, size);
    ASSERT_GT(size, 24u);
    EXPECT_EQ(GetResourceSize(program, dialog), size);
    const auto media = LoadResourceMedia(program, dialog);
    EXPECT_EQ(uint64_t(media->GetSize()), size);
    EXPECT_EQ(media->GetPosition(), 0);
    EXPECT_EQ(std::memcmp(media->GetBuffer(), data, size_t(size)), 0);
    uint8_t head[4] = {};
    uint64_t whole = 0;
    // Copies no more than the four bytes that fit the buffer but reports the full size, so a
    // caller can tell that there is more.
    ReadResource(program, dialog, head, whole, sizeof head);
    EXPECT_EQ(whole, size);
    EXPECT_EQ(std::memcmp(head, data, sizeof head), 0);
    EXPECT_THROW(LoadResourceMedia(program, DialogResourceID(1117)), std::runtime_error);
    EXPECT_THROW(GetResourceSize(program, DialogResourceID(1117)), std::runtime_error);
    // Starts from a nonzero value to show that a failed load resets the size to 0 before throwing.
    size = 7;
    EXPECT_THROW(LoadResourceData(program.GetModule(), DialogResourceID(1117), size), std::runtime_error);
    EXPECT_EQ(size, 0u);
}

namespace {

const uint8_t kOverrideDialog[] = {1, 2, 3};
const uint8_t kNamedDialog[] = {4, 5};
// The two arrays differ in length, 3 and 2 bytes, and the lookups below tell the resources apart
// by size. A part kept by itself is stored under the group's name, a slash and its own name.
const NSResources::TResource kOverrideResources[] = {
    {"DLOG", 1116, nullptr, kOverrideDialog, sizeof kOverrideDialog},
    {"DLOG", 0, "Progress", kNamedDialog, sizeof kNamedDialog},
    {"DLOG", 0, "Progress/Bar", kOverrideDialog, sizeof kOverrideDialog},
};
const NSResources::TResourceBundle kOverrideModule{kOverrideResources, std::size(kOverrideResources)};

} // namespace

TEST_F(GlueResources, AnOverrideModuleIsSearchedFirstAndNamedResourcesAreFoundByName)
{
    using namespace NSTrasko;
    EXPECT_EQ(DialogResourceID(1116), TResourceID(GetDialogResourceType(), 1116));
    EXPECT_EQ(DialogResourceID(u"Progress"), TResourceID(GetDialogResourceType(), u"Progress", u""));
    EXPECT_EQ(DialogResourceID(u"Progress", u"Stop"), TResourceID(GetDialogResourceType(), u"Progress", u"Stop", u""));
    EXPECT_EQ(GetDialogResourceType().GetText(), u"DLOG");

    const TResourceModule program = GetProgramResourceModule();
    const TResourceModule second(&kOverrideModule);
    const COpenResourceFile both(program, &kOverrideModule);
    // A size of 0 marks an id that must not be found; the module expected with it is then the
    // program's. Where the program's module has the resource, the size only has to be nonzero,
    // because it is compared for the override module alone.
    struct TCase
    {
        TResourceID id;
        TResourceModule module;
        uint64_t size; // 0: not found
    } cases[] = {
        {DialogResourceID(1116), second, sizeof kOverrideDialog}, // in both: the override's
        {StringResourceID(1997, 4), program, 1},                  // in the program's only
        {DialogResourceID(u"Progress"), second, sizeof kNamedDialog},
        {DialogResourceID(u"Progress", u"Stop"), second, sizeof kNamedDialog},   // the group, whole
        {DialogResourceID(u"Progress", u"Bar"), second, sizeof kOverrideDialog}, // one kept by itself
        {DialogResourceID(u"Bar"), program, 0},
        {TResourceID(GetDialogResourceType(), u"Progress", 3, u""), second, sizeof kNamedDialog},
        {DialogResourceID(u"Missing"), program, 0},
        {DialogResourceID(1117), program, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(GetResourceKey(c.id) + " " + NSTextPackage::UnicodeToUTF8(c.id.GetName(), false));
        const auto [module, resource] = both.FindResource(c.id);
        EXPECT_TRUE(module == c.module);
        EXPECT_EQ(resource != nullptr, c.size != 0);
        if (resource && c.module == second) {
            EXPECT_EQ(resource->size, c.size);
        }
    }
    EXPECT_EQ(GetResourceSize(both, DialogResourceID(1116)), sizeof kOverrideDialog);
    // Searching a single module does not fall back to the program's, although that one has the
    // list.
    EXPECT_EQ(FindResourceInModule(second, StringResourceID(1997, 4)), nullptr);
    EXPECT_EQ(COpenResourceFile(program, nullptr).FindResource(DialogResourceID(u"Progress")).second, nullptr);

    // The global module: taken by the objects built with useGlobal while it is set.
    const COpenResourceFile before(true);
    // The bundle is a static constant, so the deleter does nothing; a real delete would free
    // memory that was never allocated.
    SetGlobalResourceModule(TSharedResourceModule(&kOverrideModule, [](const NSResources::TResourceBundle*) {}));
    const COpenResourceFile during(true);
    // Resets the global so that later tests do not see the override. The object built meanwhile
    // keeps it, because the choice is made at construction, and the one built earlier still reads
    // the program's dialog.
    SetGlobalResourceModule({});
    EXPECT_EQ(GetResourceSize(during, DialogResourceID(1116)), sizeof kOverrideDialog);
    EXPECT_TRUE(during.HasResource(DialogResourceID(u"Progress")));
    EXPECT_NE(GetResourceSize(before, DialogResourceID(1116)), sizeof kOverrideDialog);
    EXPECT_FALSE(COpenResourceFile(true).HasResource(DialogResourceID(u"Progress")));
}
