// The blocking file dialogs over the headless backend's scripted answers.

#include "gui/tests/GlueTestKit.h"

#include "gui/glue/FileDialogs.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace NSSkarv;
using namespace NSSkarvUtils;

namespace {

// Each test scripts the answer before it opens the dialog, because the blocking call returns only
// once it has one.
class GlueFileDialogs : public NSGlueTest::CGlueTest
{
protected:
    // Builds a type record from a list of extensions and a code. The copy has no bound of its own,
    // so the extensions must fit the array.
    static NSArkel::TFileType Type(const std::u16string& extensions, uint32_t code)
    {
        NSArkel::TFileType type;
        // Zeroing first leaves a terminator behind shorter extensions, since the copy below writes
        // none.
        std::memset(&type, 0, sizeof type);
        std::copy(extensions.begin(), extensions.end(), type.fExtensions);
        type.fTypeCode = code;
        return type;
    }
    std::string Folder() const
    {
        const char* tmp = std::getenv("TMPDIR");
        return tmp ? tmp : "/tmp";
    }
};

} // namespace

TEST_F(GlueFileDialogs, TypeDescriptionsAreBoundedAndTerminated)
{
    // 300 characters are cut to 255, and the text still ends with a terminator, without which the
    // string built below would run on past the array.
    const TFileTypeDescription cut = MakeFileTypeDescription(std::u16string(300, u'd'), Type(u"wav", 0x57415645));
    EXPECT_EQ(std::u16string(cut.fDescription).size(), 255u);
    EXPECT_EQ(cut.fTypeCode, 0x57415645u);
    // The longest list tried, 1024 characters, has to arrive whole and still be terminated.
    NSArkel::TFileType full = Type(std::u16string(1024, u'x'), 1);
    const TFileTypeDescription whole = MakeFileTypeDescription(u"All", full);
    EXPECT_EQ(std::u16string(whole.fExtensions).size(), 1024u);
    // A change to the record's fields that alters its size stops the build here.
    static_assert(sizeof(TFileTypeDescription) == 2568);
}

TEST_F(GlueFileDialogs, OpenAndSaveAnswerTheChosenFilesOrNothing)
{
    const std::vector<TFileTypeDescription> types = {MakeFileTypeDescription(u"Wave", Type(u"wav", 0x57415645)),
                                                     MakeFileTypeDescription(u"AIFF", Type(u"aif;aiff", 0x41494646))};
    const std::string a = "file://" + Folder() + "/a.wav";
    // The library answers with URLs, so the space is written as %20 and has to come back as a
    // plain space in the file name.
    const std::string b = "file://" + Folder() + "/b%20c.wav";
    const char* urls[] = {a.c_str(), b.c_str()};
    fControl->ScriptOpenDialog(urls, 2);
    const auto chosen = DoBlockingAppModalOpenDialog(u"Open", types, true, 0x4F50454E);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->GetName(), u"a.wav");
    EXPECT_EQ(chosen[1]->GetName(), u"b c.wav");
    // No files stands for a cancelled dialog: the result is an empty list, not an exception.
    fControl->ScriptOpenDialog(nullptr, 0);
    EXPECT_TRUE(DoBlockingAppModalOpenDialog(u"Open", types, false, 1).empty());
    EXPECT_FALSE(IsInModalDialog());

    // The type goes in and comes out. It starts as "old" so that the test can tell whether the
    // dialog replaced it.
    NSArkel::TFileType type = Type(u"old", 7);
    // The script's second value is the index of the chosen type, counted from zero: 1 picks the
    // AIFF entry, whose extensions and code are then found in the type.
    fControl->ScriptSaveDialog(b.c_str(), 1);
    const auto spec = DoBlockingAppModalSaveAsDialog(u"Save", types, u"take", 2, type);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->GetName(), u"b c.wav");
    EXPECT_EQ(std::u16string(type.fExtensions), u"aif;aiff");
    EXPECT_EQ(type.fTypeCode, 0x41494646u);
    fControl->ScriptSaveDialog(nullptr, 0);
    // A cancelled save answers null and also wipes the type left from the save before, which the
    // comparison over the whole record shows.
    EXPECT_EQ(DoBlockingAppModalSaveAsDialog(u"Save", types, u"take", 2, type), nullptr);
    const NSArkel::TFileType zero{};
    EXPECT_EQ(std::memcmp(&type, &zero, sizeof type), 0);

    // A refused dialog is thrown, and the modal count comes back.
    fControl->FailNext("ShowOpenDialog", kSkarvLogicError);
    // This dialog gets no script because it fails before it would use one. The count of unused
    // scripts below can therefore be zero.
    EXPECT_ANY_THROW(DoBlockingAppModalOpenDialog(u"Open", types, false, 1));
    EXPECT_FALSE(IsInModalDialog());
    EXPECT_EQ(fControl->GetUnusedScriptCount(), 0u);
}

TEST_F(GlueFileDialogs, FolderAndSaveChanges)
{
    const std::string folder = "file://" + Folder() + "/";
    fControl->ScriptDirectoryChooser(folder.c_str());
    const auto directory = DoBlockingAppModalDirectoryChooserDialog(u"Folder", 3);
    ASSERT_NE(directory, nullptr);
    // The folder depends on the environment, so the test asks only that some path comes out.
    EXPECT_EQ(NSArkelSupport::GetWinPathOfDir(directory.get()).empty(), false);
    fControl->ScriptDirectoryChooser(nullptr);
    EXPECT_EQ(DoBlockingAppModalDirectoryChooserDialog(u"Folder", 3), nullptr);

    struct Case
    {
        uint32_t script;
        // The scripted number is the library's answer, and the table pairs each one with the
        // result the wrapper has to make of it.
        ESaveChangesDialogResult expected;
    } const cases[] = {{0, kSaveChangesSave}, {1, kSaveChangesDontSave}, {2, kSaveChangesCancel}};
    for (const Case& c : cases) {
        fControl->ScriptSaveChanges(c.script);
        EXPECT_EQ(DoBlockingAppModalSaveChangesDialog(u"Loop", 0), c.expected);
    }
    EXPECT_FALSE(IsInModalDialog());
}

TEST_F(GlueFileDialogs, EachDialogCountsAsOpenWhileItRuns)
{
    // The modal state can only be seen as open from inside the blocking call, so this watcher
    // reads it at the moment the backend is asked for each dialog.
    struct CWatcher final : IHeadlessModalWatcher
    {
        void ModalAsked(const char* kind) override
        {
            fSeen.push_back(std::string(kind) + (IsInModalDialog() ? " open" : " not open"));
        }
        std::vector<std::string> fSeen;
    } watcher;
    fControl->SetModalWatcher(&watcher);
    const std::vector<TFileTypeDescription> types = {MakeFileTypeDescription(u"Wave", Type(u"wav", 0x57415645))};
    NSArkel::TFileType type = Type(u"wav", 0x57415645);
    // All four dialogs are cancelled, as only the state during the call matters here.
    fControl->ScriptOpenDialog(nullptr, 0);
    DoBlockingAppModalOpenDialog(u"Open", types, false, 1);
    fControl->ScriptSaveDialog(nullptr, 0);
    DoBlockingAppModalSaveAsDialog(u"Save", types, u"take", 2, type);
    fControl->ScriptDirectoryChooser(nullptr);
    DoBlockingAppModalDirectoryChooserDialog(u"Folder", 3);
    fControl->ScriptSaveChanges(2);
    DoBlockingAppModalSaveChangesDialog(u"Loop", 0);
    // The watcher is a local of this test, so the backend has to let go of it before the test
    // returns.
    fControl->SetModalWatcher(nullptr);
    EXPECT_EQ(watcher.fSeen, (std::vector<std::string>{"ShowOpenDialog open", "ShowSaveAsDialog open",
                                                       "ShowDirectoryChooser open", "ShowSaveChangesDialog open"}));
    EXPECT_FALSE(IsInModalDialog());
}
