// Opening the program's libraries: by file name in the library folders only, never by a path.
#include "framework/services/ProgramLibraries.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace NSProgramLibraries;

const fs::path kBuiltLibrary = fs::path(TAVORIN_BINARY_DIR) / "lib" / "libarkel.so";

TEST(ProgramLibraries, TakesFileNamesOnlyAndFindsThemInTheLibraryFolders)
{
    EXPECT_EQ(ProgramLibraryFolder(), ExecutableFolder().parent_path() / "lib");
    // This test is no program: the build's library folder serves it.
    EXPECT_EQ(FindProgramLibrary("libarkel.so"), kBuiltLibrary);
    EXPECT_TRUE(FindProgramLibrary("libnonexistent.so").empty());
    const std::string absolute = kBuiltLibrary.string();
    for (const char* name : {"", ".", "..", "lib/libarkel.so", "../lib/libarkel.so", absolute.c_str()})
        EXPECT_TRUE(FindProgramLibrary(name).empty()) << name;
}

TEST(ProgramLibraries, AMissingLibraryOrExportIsNullAndOpeningItThrowsXOpenForTheLibrary)
{
    EXPECT_NE(FindLibraryFunction("libarkel.so", "Arkel_Create"), nullptr);
    EXPECT_EQ(FindLibraryFunction("libarkel.so", "Arkel_Missing"), nullptr);
    EXPECT_EQ(FindLibraryFunction("libnonexistent.so", "Arkel_Create"), nullptr);
    EXPECT_EQ(FindLibraryFunction(kBuiltLibrary.c_str(), "Arkel_Create"), nullptr);

    const std::pair<const char*, const char*> missing[] = {{"libarkel.so", "Arkel_Missing"},
                                                           {"libnonexistent.so", "Arkel_Create"}};
    for (const auto& [file, function] : missing) {
        try {
            OpenLibraryFunction(file, function, "Failed to open Test support library");
            ADD_FAILURE() << file << " " << function << " opened";
        } catch (const NSCorvel::XOpen& e) {
            EXPECT_STREQ(e.what(), "Failed to open Test support library");
            EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&e), "dll"));
            // What went wrong with the file travels with the failure, for the alert to say.
            const std::optional<TLibraryFailure> failure = FindLibraryFailure(&e);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->fWords, "Failed to open Test support library");
            EXPECT_NE(failure->fReason.find(file), std::string::npos) << failure->fReason;
            EXPECT_NE(
                failure->fReason.find(file == std::string("libarkel.so") ? ": no Arkel_Missing" : ": not found in "),
                std::string::npos)
                << failure->fReason;
        }
    }
    const NSCorvel::XOpen other("Failed to open something else");
    EXPECT_FALSE(FindLibraryFailure(&other).has_value());
    EXPECT_FALSE(FindLibraryFailure(nullptr).has_value());
    // Passed on as a code by another library, the failure comes back without its words: it is
    // the last one the opener met.
    try {
        NSCorvel::ThrowWithObjectType(NSCorvel::XOpen(""), "dll");
    } catch (const NSCorvel::XOpen& e) {
        const std::optional<TLibraryFailure> failure = FindLibraryFailure(&e);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->fWords, "Failed to open Test support library");
        EXPECT_NE(failure->fReason.find("libnonexistent.so: not found in "), std::string::npos) << failure->fReason;
    }
}

} // namespace
