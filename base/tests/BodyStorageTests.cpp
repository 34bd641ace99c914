/*
 * Checks the reference counting of exception bodies, first through bare handles and then through
 * exceptions that own references. The parameterized tests run once per storage kind, with the
 * storage under test installed globally, because exceptions reach it through that global setting
 * and not through an argument. The last test uses the thread-safe storage directly and shows that
 * equal handle numbers in two threads mean two separate bodies.
 */
#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/IExceptionBodyStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

using namespace NSCorvel;

namespace {

struct TStorageKind
{
    const char* fName;
    IExceptionBodyStorage* (*fCreate)();
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TStorageKind; without it a failing parameter is printed as raw bytes.
void PrintTo(const TStorageKind& kind, std::ostream* out) { *out << kind.fName; }

// Each storage the program has: the single-threaded one and the per-thread one it installs.
class BodyStorage : public ::testing::TestWithParam<TStorageKind>
{
protected:
    void SetUp() override
    {
        fStorage.reset(GetParam().fCreate());
        SetExceptionBodyStorage(fStorage.get());
    }
    // Uninstalls the storage while it still exists; fStorage frees it only later, when the fixture
    // is destroyed.
    void TearDown() override { SetExceptionBodyStorage(nullptr); }

    std::unique_ptr<IExceptionBodyStorage> fStorage;
};

TEST_P(BodyStorage, EveryReferenceCountsAndOnlyTheLastReleaseFreesTheBody)
{
    IExceptionBodyStorage& storage = *fStorage;
    // A second body that is left alone, to show that releasing the other one touches nothing else.
    const uint32_t neighbour = storage.StoreBody({});
    const uint32_t body = storage.StoreBody(CSourceLocation("file", "function", "", 12));
    storage.AddEntry(body, CExceptionBodyEntry({}, kFailureCode_RuntimeError_ReadFailure, "read"));
    storage.AddRef(body);
    storage.AddRef(body);
    EXPECT_EQ(storage.GetRefCount(body), 3u);
    storage.Release(body);
    EXPECT_EQ(storage.GetRefCount(body), 2u);
    storage.Release(body);
    EXPECT_EQ(storage.GetRefCount(body), 1u);
    EXPECT_EQ(storage.GetEntryCount(body), 1u);
    EXPECT_EQ(storage.GetSourceLocation(body), CSourceLocation("file", "function", "", 12));
    EXPECT_EQ(storage.GetHandles(), (std::vector<uint32_t>{neighbour, body}));
    storage.Release(body);
    EXPECT_EQ(storage.GetHandles(), (std::vector<uint32_t>{neighbour}));
    // Asking about a freed handle is allowed and gives zeros.
    EXPECT_EQ(storage.GetRefCount(body), 0u);
    EXPECT_EQ(storage.GetEntryCount(body), 0u);
    EXPECT_EQ(storage.GetRefCount(neighbour), 1u);
    storage.Release(neighbour);
    EXPECT_TRUE(storage.GetHandles().empty());
}

// The references that exceptions and their copies hold go through the storage's add-ref and
// release: the body, with its object type, lives exactly as long as the last copy.
TEST_P(BodyStorage, CopiesOfAFailureShareItsBodyUntilTheLastCopyGoes)
{
    // Lives outside the try block because the thrown object, and the reference it holds, goes away
    // when the handler ends. Inside the handler the count is 2, after it 1.
    std::optional<XRead> kept;
    try {
        ThrowWithObjectType(XRead("read"), "file");
    } catch (const XRead& failure) {
        kept.emplace(failure);
        EXPECT_EQ(fStorage->GetRefCount(failure.GetBodyRef().GetHandle()), 2u);
    }
    const uint32_t body = kept->GetBodyRef().GetHandle();
    EXPECT_EQ(fStorage->GetRefCount(body), 1u);
    {
        const XRead copy(*kept);
        EXPECT_EQ(fStorage->GetRefCount(body), 2u);
    }
    EXPECT_EQ(fStorage->GetRefCount(body), 1u);
    EXPECT_TRUE(IsTargetObjectType(kept->GetBodyRef(), "file"));
    kept.reset();
    EXPECT_TRUE(fStorage->GetHandles().empty());
}

// The function pointer in TStorageKind needs a function that returns exactly
// IExceptionBodyStorage*, so this wrapper does the pointer conversion.
IExceptionBodyStorage* CreateThreadSafe() { return CreateThreadSafeExceptionBodyStorage(); }

INSTANTIATE_TEST_SUITE_P(Kinds, BodyStorage,
                         ::testing::Values(TStorageKind{"Basic", &CreateBuiltInBasicExceptionBodyStorage},
                                           TStorageKind{"ThreadSafe", &CreateThreadSafe}),
                         [](const ::testing::TestParamInfo<TStorageKind>& info) { return info.param.fName; });

// Add-ref and release reach the calling thread's body only, even under a handle number that
// another thread's body has too.
TEST(ThreadSafeStorage, AddRefAndReleaseReachOnlyTheCallingThreadsBody)
{
    CThreadSafeExceptionBodyStorage storage;
    SetExceptionBodyStorage(&storage);
    const uint32_t mine = storage.StoreBody({});
    std::thread other([&] {
        const uint32_t theirs = storage.StoreBody({});
        // Each thread numbers its own bodies from the same start, so the two handles are equal
        // while both bodies are alive.
        EXPECT_EQ(theirs, mine);
        storage.AddRef(theirs);
        EXPECT_EQ(storage.GetRefCount(theirs), 2u);
        storage.Release(theirs);
        storage.Release(theirs);
        EXPECT_TRUE(storage.GetHandles().empty());
        // Nothing of this thread's is left under the number: the calls reach nothing.
        storage.AddRef(theirs);
        storage.Release(theirs);
        storage.Release(theirs);
    });
    // The join comes before the checks, so they see the state after all of the other thread's
    // calls: this thread's count is still 1.
    other.join();
    EXPECT_EQ(storage.GetRefCount(mine), 1u);
    EXPECT_EQ(storage.GetHandles(), (std::vector<uint32_t>{mine}));
    storage.Release(mine);
    EXPECT_TRUE(storage.GetHandles().empty());
    SetExceptionBodyStorage(nullptr);
}

} // namespace
