/*
 * Checks the text getter, the program's resource texts, the shortcuts that open help, and the step
 * from a path chosen in a save dialog to a file spec. The tests that read resources first make a
 * headless window library, which has to live as long as texts are loaded, because its destructor
 * installs the previous one again. The help test also installs a process spawner that records its
 * calls and starts nothing.
 */
#include "app/shell/TextGetter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "app/shell/ResourceIDs.h"
#include "app/shell/SaveDialogResults.h"
#include "app/tests/shell/ShellTestKit.h"
#include "bindings/arkel/ArkelHandles.h"
#include "framework/services/ProcessLauncher.h"

using namespace NSTavorin;

TEST(TextGetter, SetTextCopiesEvenAnEmptyText)
{
    CTextGetter getter;
    EXPECT_EQ(getter.SetText(u"Untitled"), 12000u);
    EXPECT_EQ(getter.GetText(), u"Untitled");
    // The second text is empty and must replace the first; if it were skipped, "Untitled" would
    // still be there.
    EXPECT_EQ(getter.SetText(u""), 12000u);
    EXPECT_EQ(getter.GetText(), u"");
}

TEST(TextGetter, ProgramTextsComeFromTheCompiledResources)
{
    NSShellTest::CHeadlessSkarv skarv;
    // Stops the test if the library could not be made, since the texts below are loaded through
    // it.
    ASSERT_NE(skarv.Get(), nullptr);
    struct Case
    {
        NSTrasko::TResourceID id;
        std::u16string text;
    } cases[] = {
        {kUntitledText, u"Untitled"},
        {kNotAvailableText, u"n/a"},
        {kUndoMenuText, u"Undo ^0"},
        {kMinusInfinityDecibelText, u"-∞ dB"},
        {kVEK2FileName, u"VEK2 File"},
        {kAkaiProgramFileName, u"Akai .akp Program File"},
        {kPreferencesOtherVersionAlert, u"[NOTE][Couldn’t read Preferences file!]The file was created by a different "
                                        u"version of Tavorin. Reverting to standard settings.[OK]"},
        {kTooManySlicesAlert, u"[NOTE][Too many slices!]You’ve got ^0 slices, but a file of this type can only use "
                              u"^1. Would you like to use the first ^2 slices?[Cancel][OK]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NSTrasko::GetResourceKey(c.id));
        EXPECT_EQ(GetApplicationResourceText(c.id), c.text);
    }
    // A missing entry has to throw, so that a wrong ID is not mistaken for an empty text.
    EXPECT_THROW(GetApplicationResourceText(AppString(31999)), std::exception);
}

TEST(TextGetter, HelpShortcutsSwallowEveryFailure)
{
    NSShellTest::CHeadlessSkarv skarv;
    struct CRecordingSpawner final : NSTrasko::IProcessSpawner
    {
        bool Spawn(const std::vector<std::string>& argv, const std::string&) override
        {
            spawned.push_back(argv);
            // Reports success, so a launch that should not happen would go on normally and show up
            // in the record.
            return true;
        }
        std::vector<std::vector<std::string>> spawned;
    } spawner;
    // The spawner lives on this function's stack, so the previous one is kept here and put back
    // before the test returns.
    NSTrasko::IProcessSpawner* previous = NSTrasko::InstallProcessSpawner(&spawner);
    // A missing entry, and an entry naming a help file that is not in the program's folder.
    for (const NSTrasko::TResourceID& id : {AppString(31999), kUntitledText}) {
        EXPECT_NO_THROW(ShowHelpFile(id));
        EXPECT_NO_THROW(ShowHelpFileAt(id, 7));
        EXPECT_NO_THROW(ShowHelpFileContents(id));
        EXPECT_NO_THROW(ShowHelpFileContentsAt(id, 7));
        EXPECT_NO_THROW(SearchHelpFile(id, 7));
        EXPECT_NO_THROW(SearchHelpFileFor(id, 7, u"slice"));
    }
    EXPECT_TRUE(spawner.spawned.empty());
    NSTrasko::InstallProcessSpawner(previous);
}

TEST(SaveDialogResults, ChosenPathBecomesFolderAndName)
{
    NSShellTest::CScratchFolder folder;
    const auto spec = MakeFileSpecFromChosenPath("file://" + folder.Path() + "/Loop%20One.vk2");
    // The escape %20 has become a space, and the last part of the path is split off as the name.
    EXPECT_EQ(spec->GetName(), u"Loop One.vk2");
    // The file itself need not exist, as it is about to be saved. Its folder must: the missing
    // folder below makes the call throw.
    EXPECT_FALSE(spec->Exists());
    EXPECT_EQ(NSArkelSupport::GetWinPathOfDir(spec->GetDirectory().get()).empty(), false);
    EXPECT_ANY_THROW(MakeFileSpecFromChosenPath("file:///no-such-folder-here/x/y.vk2"));
}
