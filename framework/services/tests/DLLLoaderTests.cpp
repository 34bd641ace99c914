/*
 * Loads small plug-ins built for the tests and checks which exception each kind of failure gives.
 * A CDLLLoader is made from a file or a bare name and holds a path; its Open then returns a
 * library object through which exports are looked up. Failing files are written into a scratch
 * folder, so the cases do not depend on the system's own libraries.
 */
#include "framework/services/DLLLoader.h"

#include "framework/services/ServicesSupport.h"
#include "framework/services/tests/ServicesTestKit.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace NSTrasko;
using NSServicesTest::ThrowsWithType;

namespace {

// Widens byte by byte, which is right for ASCII paths alone.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

CDLLLoader LoaderFor(const std::string& path) { return CDLLLoader::CreateForFile(FileSpecOfPath(U16(path))); }

} // namespace

TEST(DLLLoader, OpenLibrariesAreIndependentAndExportsAreLookedUpByName)
{
    const CDLLLoader loader = LoaderFor(SERVICES_TEST_PLUGIN);
    auto first = loader.Open();
    // Opened through a temporary copy of the loader that is gone after this line, so an open
    // library must not depend on its loader.
    auto second = CDLLLoader(loader).Open();
    using TAnswer = int (*)();
    EXPECT_EQ(reinterpret_cast<TAnswer>(first->GetFunction("services_test_answer"))(), 42);
    first.reset(); // the other stays usable
    EXPECT_EQ(reinterpret_cast<TAnswer>(second->GetFunction("services_test_answer"))(), 42);
    EXPECT_TRUE(second->HasFunction("services_test_answer"));
    EXPECT_FALSE(second->HasFunction("no_such_export"));
    EXPECT_ANY_THROW(second->GetFunction("no_such_export"));
    EXPECT_EQ(loader.GetPath(), SERVICES_TEST_PLUGIN);
}

TEST(DLLLoader, FailuresTellAMissingDependencyFromABadFileAndAMissingOne)
{
    NSServicesTest::CScratchFolder folder;
    const std::string text = folder.Path() + "/notes.so";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the loader opens it.
    std::ofstream(text) << "not a library at all";
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XFormatViolation>([&] { LoaderFor(text).Open(); }));
    const std::string empty = folder.Path() + "/empty.so";
    std::ofstream(empty).flush();
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XFormatViolation>([&] { LoaderFor(empty).Open(); }));
    const std::string gone = folder.Path() + "/gone.so";
    std::ofstream(gone) << "soon gone";
    // The loader is made while the file exists and the file is removed afterwards, so the failure
    // arises in Open.
    const CDLLLoader goneLoader = LoaderFor(gone);
    std::remove(gone.c_str());
    EXPECT_TRUE(ThrowsWithType<NSCorvel::XOpen>([&] { goneLoader.Open(); }, "dll"));
    // Here the plug-in file exists but something it depends on does not; the type name
    // "dll_dependants" instead of "dll" tells the two apart.
    EXPECT_TRUE(
        ThrowsWithType<NSCorvel::XOpen>([&] { LoaderFor(SERVICES_TEST_NEEDY_PLUGIN).Open(); }, "dll_dependants"));
}

TEST(DLLLoader, NamesAreSearchedInTheProgramFolderAndTheSystemOnly)
{
    // The plug-in is built beside this test program.
    const CDLLLoader byName = CDLLLoader::CreateForName(u"libservices_test_plugin");
    EXPECT_EQ(byName.GetPath(), SERVICES_TEST_PLUGIN);
    EXPECT_NE(byName.Open(), nullptr);
    // A system library is found by its name, and the loader then holds an absolute path.
    EXPECT_EQ(CDLLLoader::CreateForName(u"libc.so.6").GetPath().substr(0, 1), "/");
    // A name with a folder part is refused even if such a file exists, as is the empty name.
    for (const char16_t* name : {u"no_such_library", u"../lib/libc.so.6", u"/usr/lib/libc.so.6", u""})
        EXPECT_TRUE(ThrowsWithType<NSCorvel::XNotFound>([&] { CDLLLoader::CreateForName(name); }));
}

TEST(DLLLoader, TheProgramStandsAsItsOwnTarget)
{
    auto target = CreateDLLTarget();
    // The program's own target and the free function must give the same non-null handle.
    EXPECT_EQ(GetCodeModuleHandle(*target), GetDLLModuleHandle());
    EXPECT_NE(GetDLLModuleHandle(), nullptr);
    EXPECT_EQ(GetCodeModuleName(*target), u"framework_services_loader_tests");
    EXPECT_EQ(ObjectTypeDLLDependants().GetName(), std::string("dll_dependants"));
}
