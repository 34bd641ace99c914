/*
 * Checks the preferences record through its public methods: the default values, which setters tell
 * listeners and what they tell them, how listeners are registered and removed, the hint
 * countdowns, and the one global instance. The listener tests hang recording listeners on a record
 * of their own and let them write into one shared log, so comparing the whole log checks the kind,
 * the number and the order of the calls at once. The last test works on the global instance and
 * deletes it at both ends, so it neither depends on an instance from elsewhere nor leaves one
 * behind.
 */
#include "app/shell/CPreferences.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace NSTavorin;

namespace {

// Records "name:D" or "name:O" for each call, and may throw after recording.
class CRecordingListener final : public IPreferencesListener
{
public:
    CRecordingListener(std::vector<std::string>& log, std::string name, bool throws = false)
        : fLog(log), fName(std::move(name)), fThrows(throws)
    {}
    void PreferencesDisplayChanged() override { Record("D"); }
    void PreferencesOptionsChanged() override { Record("O"); }

private:
    void Record(const char* kind)
    {
        // The entry is written before the throw, so a listener that fails still proves that it was
        // called.
        fLog.push_back(fName + ":" + kind);
        if (fThrows)
            throw std::runtime_error("listener failed");
    }
    // Held by reference, so the vector must outlive the listener. Sharing one vector is what makes
    // the order of calls across several listeners visible.
    std::vector<std::string>& fLog;
    std::string fName;
    bool fThrows;
};

} // namespace

TEST(Preferences, FreshRecordHoldsTheDefaults)
{
    // The sameValue setters of the next test write these same defaults; a default changed here has
    // to be changed there too.
    CPreferences p;
    EXPECT_EQ(p.GetRulerUnits(), 0u);
    EXPECT_FALSE(p.GetViewStereoAsSum());
    EXPECT_FALSE(p.GetDefaultBarsToOne());
    EXPECT_FALSE(p.GetMoveLeftLocatorToFirstSlice());
    EXPECT_FALSE(p.GetCropToLoopOnTransmit());
    EXPECT_TRUE(p.GetScrollDuringPlayback());
    EXPECT_TRUE(p.GetStoredFlag());
    EXPECT_EQ(p.GetLastExportExtension(), u".mid");
    EXPECT_EQ(p.GetExportSampleRate(), 44100u);
    EXPECT_EQ(p.GetExportBitDepth(), 16u);
    EXPECT_FALSE(p.GetExportMIDIFileWithSameName());
    EXPECT_EQ(p.GetMonoMixType(), 2u);
    EXPECT_EQ(p.GetConvertSampleRate(), 44100u);
    EXPECT_EQ(p.GetConvertBitDepth(), 16u);
    for (int32_t countdown :
         {p.GetHintCountdown1(), p.GetHintCountdown2(), p.GetHintCountdown3(), p.GetHintCountdown4()})
        EXPECT_EQ(countdown, 5);
}

TEST(Preferences, SettersNotifyOnlyOnARealChangeAndOnlyTheirKind)
{
    struct Case
    {
        const char* name;
        // Writes the value a fresh record already holds, so it must reach no listener.
        std::function<void(CPreferences&)> sameValue;
        // Writes a value that differs from the default, so it must reach both listeners, or
        // neither when kind is empty.
        std::function<void(CPreferences&)> newValue;
        const char* kind; // "D", "O" or "" for setters that tell no one
    } cases[] = {
        {"ruler", [](CPreferences& p) { p.SetRulerUnits(0); }, [](CPreferences& p) { p.SetRulerUnits(1); }, "D"},
        {"stereo", [](CPreferences& p) { p.SetViewStereoAsSum(false); },
         [](CPreferences& p) { p.SetViewStereoAsSum(true); }, "D"},
        {"bars", [](CPreferences& p) { p.SetDefaultBarsToOne(false); },
         [](CPreferences& p) { p.SetDefaultBarsToOne(true); }, "O"},
        {"locator", [](CPreferences& p) { p.SetMoveLeftLocatorToFirstSlice(false); },
         [](CPreferences& p) { p.SetMoveLeftLocatorToFirstSlice(true); }, "O"},
        {"crop", [](CPreferences& p) { p.SetCropToLoopOnTransmit(false); },
         [](CPreferences& p) { p.SetCropToLoopOnTransmit(true); }, "O"},
        {"scroll", [](CPreferences& p) { p.SetScrollDuringPlayback(true); },
         [](CPreferences& p) { p.SetScrollDuringPlayback(false); }, "O"},
        {"stored", [](CPreferences& p) { p.SetStoredFlag(true); }, [](CPreferences& p) { p.SetStoredFlag(false); }, ""},
        {"mix", [](CPreferences& p) { p.SetMonoMixType(2); }, [](CPreferences& p) { p.SetMonoMixType(0); }, ""},
        {"convert rate", [](CPreferences& p) { p.SetConvertSampleRate(44100); },
         [](CPreferences& p) { p.SetConvertSampleRate(48000); }, ""},
        {"export rate", [](CPreferences& p) { p.SetExportSampleRate(44100); },
         [](CPreferences& p) { p.SetExportSampleRate(96000); }, ""},
        {"extension", [](CPreferences& p) { p.SetLastExportExtension(u".mid"); },
         [](CPreferences& p) { p.SetLastExportExtension(u".wav"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh record, because sameValue counts on the defaults and newValue
        // leaves them changed.
        CPreferences p;
        std::vector<std::string> log;
        CRecordingListener a(log, "a"), b(log, "b");
        p.AddListener(&a);
        p.AddListener(&b);
        c.sameValue(p);
        EXPECT_TRUE(log.empty());
        c.newValue(p);
        // The first character of "" is the terminating zero, so this is false for the setters that
        // tell no one.
        if (*c.kind)
            EXPECT_EQ(log, (std::vector<std::string>{std::string("a:") + c.kind, std::string("b:") + c.kind}));
        else
            EXPECT_TRUE(log.empty());
    }
}

TEST(Preferences, AThrowingListenerDoesNotStopTheOthers)
{
    CPreferences p;
    std::vector<std::string> log;
    CRecordingListener first(log, "first", true), second(log, "second");
    p.AddListener(&first);
    p.AddListener(&second);
    // The exception of the first listener must end inside the notification: the setter returns
    // normally, the second listener is still called, and the new value stays set.
    EXPECT_NO_THROW(p.SetViewStereoAsSum(true));
    EXPECT_EQ(log, (std::vector<std::string>{"first:D", "second:D"}));
    EXPECT_TRUE(p.GetViewStereoAsSum());
}

TEST(Preferences, ATwiceRegisteredListenerHearsTwiceUntilOneRemoval)
{
    CPreferences p;
    std::vector<std::string> log;
    CRecordingListener a(log, "a"), b(log, "b");
    p.AddListener(&a);
    p.AddListener(&b);
    // No check for duplicates is expected: the list is now a, b, a, and each registration brings
    // one call, in the order of registration.
    p.AddListener(&a);
    p.SetDefaultBarsToOne(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a:O", "b:O", "a:O"}));
    log.clear();
    // One removal takes out one registration, the earliest. From a, b, a it leaves b, a, which is
    // why b is heard first below; removing the later one would give a, b.
    p.RemoveListener(&a);
    // The value goes true, false, true over the three steps, since setting the value already held
    // would notify no one and the log would stay empty.
    p.SetDefaultBarsToOne(false);
    EXPECT_EQ(log, (std::vector<std::string>{"b:O", "a:O"}));
    log.clear();
    p.RemoveListener(&a);
    p.RemoveListener(&a); // absent: nothing
    p.SetDefaultBarsToOne(true);
    EXPECT_EQ(log, (std::vector<std::string>{"b:O"}));
}

TEST(Preferences, HintCountdownsRunDownToZeroAndStay)
{
    CPreferences p;
    // The countdown starts at 5, so five calls return true and bring it to 0. The sixth returns
    // false and must not take it below 0.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(p.ConsumeHintCountdown3()) << i;
    EXPECT_FALSE(p.ConsumeHintCountdown3());
    EXPECT_EQ(p.GetHintCountdown3(), 0);
    // A negative count is treated as run out: consuming returns false and leaves -3 as it is,
    // rather than counting on to -4 or resetting it to 0.
    p.SetHintCountdown1(-3);
    EXPECT_FALSE(p.ConsumeHintCountdown1());
    EXPECT_EQ(p.GetHintCountdown1(), -3);
    EXPECT_EQ(p.GetHintCountdown2(), 5); // the others are untouched
}

TEST(Preferences, GlobalInstanceComesAndGoes)
{
    DeletePreferences(); // nothing to delete
    EXPECT_FALSE(HasPreferences());
    CreatePreferences();
    // An assertion rather than an expectation, because the next lines use the pointer.
    ASSERT_TRUE(HasPreferences());
    GetPreferences()->SetRulerUnits(1);
    EXPECT_EQ(GetPreferences()->GetRulerUnits(), 1u);
    DeletePreferences();
    EXPECT_FALSE(HasPreferences());
    EXPECT_EQ(GetPreferences(), nullptr);
}
