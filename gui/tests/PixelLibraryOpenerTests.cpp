// The opener of the pixel library against a stand-in in the program's library folder (this
// test's own "lib" beside its folder) whose factory fails as the test tells it to.
#include "gui/graphics/PixelLibrary.h"

#include "base/CExceptionBodyRef.h"
#include "base/Exceptions.h"
#include "framework/services/ProgramLibraries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// Loading one library file twice in a process gives the same loaded copy, so Answer and the
// counters reach the copy the opener uses. The handle held here also keeps that copy, and its
// counts, loaded between openings.
class CFake
{
public:
    CFake()
        : fHandle(
              ::dlopen((NSProgramLibraries::ProgramLibraryFolder() / "libbrokka.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {}
    ~CFake()
    {
        if (fHandle)
            ::dlclose(fHandle);
    }
    bool IsThere() const { return fHandle != nullptr; }
    void Answer(uint32_t code, bool giveRoot) { Get<void (*)(uint32_t, int)>("FakeBrokka_Answer")(code, giveRoot); }
    int Live() { return Get<int (*)()>("FakeBrokka_Live")(); }
    int Created() { return Get<int (*)()>("FakeBrokka_Created")(); }
    uint32_t CodeOnEntry() { return Get<uint32_t (*)()>("FakeBrokka_CodeOnEntry")(); }
    std::string InterfaceName() { return Get<const char* (*)()>("FakeBrokka_InterfaceName")(); }

private:
    template <class T>
    T Get(const char* name)
    {
        // The cast can't check the signature, so T must match the exported function exactly. The
        // handle must be open, which the test asserts first.
        return reinterpret_cast<T>(::dlsym(fHandle, name));
    }
    void* fHandle;
};

} // namespace

TEST(PixelLibraryOpener, AFailedOpeningDestroysWhatTheFactoryGaveAndSaysSo)
{
    CFake fake;
    ASSERT_TRUE(fake.IsThere()) << ::dlerror();
    // Three ways to fail: an error code along with a root that must be destroyed, an error code
    // without a root, and 991, the code that succeeds below, with no root to go with it.
    const struct
    {
        uint32_t code;
        bool root;
    } failures[] = {{996, true}, {1002, false}, {991, false}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.code);
        fake.Answer(failure.code, failure.root);
        try {
            NSTrasko::GetBrokka();
            ADD_FAILURE() << "opened";
        } catch (const NSCorvel::XOpen& caught) {
            EXPECT_STREQ(caught.what(), "Failed to open Pixel support library");
            EXPECT_TRUE(NSCorvel::IsTargetObjectType(NSCorvel::GetBodyOfException(&caught), "dll"));
        }
        EXPECT_EQ(fake.Live(), 0) << "the root the failing factory gave is left alive";
        // The code variable must already hold 991 when the factory is entered.
        EXPECT_EQ(fake.CodeOnEntry(), 991u);
        EXPECT_EQ(fake.InterfaceName(), "IBrokka");
    }

    // Then the factory succeeds: the root is made once and kept, and released at shut-down.
    fake.Answer(991, true);
    // Created keeps counting through the failures above, so the later checks are relative to this
    // value.
    const int before = fake.Created();
    NSBrokka::IBrokka& root = NSTrasko::GetBrokka();
    EXPECT_EQ(&NSTrasko::GetBrokka(), &root);
    EXPECT_EQ(fake.Created(), before + 1);
    EXPECT_EQ(fake.Live(), 1);
    NSTrasko::ReleaseBrokka();
    EXPECT_EQ(fake.Live(), 0);
    // After a release the next call makes a new root, hence before + 2. The last release leaves
    // none alive when the fake closes its handle.
    NSTrasko::GetBrokka();
    EXPECT_EQ(fake.Created(), before + 2);
    NSTrasko::ReleaseBrokka();
}
