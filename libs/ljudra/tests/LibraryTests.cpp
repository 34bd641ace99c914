// libljudra.so from the outside: its exports, its factory, and its private copy of the base
// library, which must leave the host's exception storage alone.
#include "Ljudra.h"

#include "base/CExceptionBodyBuilder.h"
#include "base/CExceptionBodyRef.h"
#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/CallScopes.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/IExceptionBodyStorage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/tests/TestCommands.h"

using namespace NSLjudra2;

using NSTestSupport::RunCommand;

namespace {

// Satisfies the renderer argument of OpenClient with empty callbacks. Render leaves the output
// buffers as it got them, so this suits tests that look at return codes and not at sound.
class CQuietRenderer : public IRenderer
{
public:
    void Render(IClient*, uint32_t, float**, uint32_t, const CTimeInfo*, float**, uint32_t, const CTimeInfo*) override
    {}
    void OnDriverFailed(IClient*) override {}
    void OnDriverFormatChanged(IClient*, const CDriverSettings*) override {}
    void OnDriverListChanged(IClient*) override {}
};

// A growable block of memory that serves as both writer and reader, so a spec can be stored and
// read back through one object. It keeps no cursor: the caller passes the position on each call.
// The bytes are public so that a test can damage the stored form between the two steps.
class CByteVector : public IByteWriter, public IByteReader
{
public:
    // Grows the vector to reach the end of the write and never shrinks it. A gap before the
    // position is filled with zeros: with 4 bytes held, writing 2 at position 6 gives 8 bytes, of
    // which 4 and 5 are zero.
    uint32_t WriteAt(uint64_t position, uint64_t count, const void* bytes) override
    {
        if (fBytes.size() < position + count) {
            fBytes.resize(position + count);
        }
        std::memcpy(fBytes.data() + position, bytes, count);
        return kLjudraSuccess;
    }
    uint64_t GetSize() override { return fBytes.size(); }
    uint32_t ReadAt(uint64_t position, uint64_t count, void* bytes) override
    {
        // The position test must come first, since it keeps the subtraction from wrapping. The
        // count is then compared with the bytes left: with 10 bytes held, reading 3 at position 8
        // fails because 3 > 2, while reading 0 at position 10 succeeds.
        if (position > fBytes.size() || count > fBytes.size() - position) {
            return kLjudraReadFailure;
        }
        std::memcpy(bytes, fBytes.data() + position, count);
        return kLjudraSuccess;
    }
    std::vector<uint8_t> fBytes;
};

} // namespace

TEST(LjudraLibrary, ExportsOnlyItsThreeFunctions)
{
    const std::string out = RunCommand(std::string("nm -D --defined-only ") + LJUDRA_LIBRARY_PATH);
    std::set<std::string> symbols;
    char type = 0;
    char name[512];
    for (const char* line = out.c_str(); *line != 0;) {
        unsigned long long address = 0;
        // A defined symbol has three fields: hex address, type letter and name. Lines that don't
        // parse this way are skipped. The width 511 leaves room for the terminating null in name.
        if (std::sscanf(line, "%llx %c %511s", &address, &type, name) == 3) {
            symbols.insert(name);
        }
        line = std::strchr(line, '\n');
        if (line == nullptr) {
            break;
        }
        ++line;
    }
    // Comparing whole sets catches a missing export as well as an extra one, such as a base
    // library symbol that became visible.
    EXPECT_EQ(symbols, (std::set<std::string>{"Ljudra_New", "Ljudra_Create", "Ljudra_Delete"}));
}

TEST(LjudraLibrary, FactoryChecksNameAndFlags)
{
    struct Case
    {
        const char* fName;
        uint32_t fFlags;
        // Selects between passing the parameter block and passing null; with false, fFlags never
        // reaches the factory.
        bool fParams;
        uint32_t fCode;
    };
    // The name must match exactly: a shortened, lengthened or differently cased one is refused.
    // With the right name, flags 1 and 3 are refused, while zero flags and a null parameter block
    // both succeed.
    const Case cases[] = {
        {"ILjudra", 0, false, kLjudraInvalidArgument},  {"ILjudra2x", 0, false, kLjudraInvalidArgument},
        {"iljudra2", 0, false, kLjudraInvalidArgument}, {"ILjudra2", 3, true, kLjudraInvalidArgument},
        {"ILjudra2", 1, true, kLjudraInvalidArgument},  {"ILjudra2", 0, true, kLjudraSuccess},
        {"ILjudra2", 0, false, kLjudraSuccess},
    };
    for (const Case& c : cases) {
        CCreateParams params{nullptr, c.fFlags};
        uint32_t code = 0;
        // The owner dies at the end of each pass. That matters for the last two cases, because a
        // second library can't be created while the first one lives.
        std::unique_ptr<ILjudra> library(Ljudra_Create(c.fName, c.fParams ? &params : nullptr, &code));
        EXPECT_EQ(code, c.fCode) << c.fName << " " << c.fFlags;
        EXPECT_EQ(library != nullptr, c.fCode == kLjudraSuccess);
    }
    // Hardware control needs a library this build cannot load: a tunnelled not-found code.
    CCreateParams hardware{nullptr, 2};
    uint32_t code = 0;
    EXPECT_EQ(Ljudra_Create("ILjudra2", &hardware, &code), nullptr);
    EXPECT_GE(code, kLjudraTunnelBase);
}

TEST(LjudraLibrary, OneLibraryObjectAtATime)
{
    uint32_t code = 0;
    std::unique_ptr<ILjudra> first(Ljudra_Create("ILjudra2", nullptr, &code));
    ASSERT_EQ(code, kLjudraSuccess);
    EXPECT_EQ(first->Ping(), kLjudraSuccess);
    EXPECT_EQ(Ljudra_Create("ILjudra2", nullptr, &code), nullptr);
    EXPECT_EQ(code, kLjudraIllegalCallSequence);
    // Deleting the first object is what makes the next create succeed; the refused call above it
    // shows that the limit holds until then.
    first.reset();
    std::unique_ptr<ILjudra> again(Ljudra_Create("ILjudra2", nullptr, &code));
    EXPECT_EQ(code, kLjudraSuccess);
}

TEST(LjudraLibrary, OpeningAndDeletingLeavesTheHostsExceptionStorageWorking)
{
    // Declared outside the inner block because it is registered by address: it has to outlive the
    // scope and the exceptions below, and is unregistered before it is destroyed.
    CThreadSafeExceptionBodyStorage hostStorage;
    NSCorvel::SetExceptionBodyStorage(&hostStorage);
    {
        NSCorvel::CEntryScope scope;
        uint32_t code = 0;
        std::unique_ptr<ILjudra> library(Ljudra_Create("ILjudra2", nullptr, &code));
        ASSERT_EQ(code, kLjudraSuccess);
        std::unique_ptr<IVector<const IDriverSpec*>> specs(library->GetDriverSpecs(&code));
        ASSERT_GE(specs->GetCount(), 1u);
        CQuietRenderer renderer;
        uint32_t working = 0;
        std::unique_ptr<IClient> client(library->OpenClient(&renderer, nullptr, specs->GetData()[0], &working, &code));
        ASSERT_EQ(code, kLjudraSuccess);
        EXPECT_EQ(client->Idle(), kLjudraSuccess);

        // Stored form through the exported interface, and a failure inside the library.
        CByteVector bytes;
        uint64_t position = 0;
        ASSERT_EQ(library->WriteDriverSpec(specs->GetData()[0], &bytes, &position), kLjudraSuccess);
        // Spoils the first stored byte and rewinds the position, so that the read starts at the
        // damage and has to fail inside the library.
        bytes.fBytes[0] = 0;
        position = 0;
        EXPECT_EQ(library->ReadDriverSpec(&bytes, &position, &code), nullptr);
        EXPECT_EQ(code, kLjudraFormatViolation);

        // Taken down in reverse order of creation, and explicitly, so that the library object is
        // already gone when the host's storage is checked.
        client.reset();
        specs.reset();
        library.reset();

        EXPECT_EQ(NSCorvel::GetExceptionBodyStorage(), &hostStorage);
        // Sends a host exception through the builder and catches it by its own type. The body is
        // then looked up from the address of the caught object, so finding "file" there shows that
        // the host's storage still links exceptions to their bodies.
        try {
            NSCorvel::CExceptionBodyBuilder builder{NSCorvel::CSourceLocation()};
            builder.AttachException(NSCorvel::XOpen("host failure"));
            builder.SetTargetObjectType("file");
            NSCorvel::ThrowException(builder);
        } catch (const NSCorvel::XOpen& e) {
            const NSCorvel::CExceptionBodyRef body = NSCorvel::GetBodyOfException(&e);
            EXPECT_TRUE(body.HasBody());
            EXPECT_TRUE(NSCorvel::IsTargetObjectType(body, "file"));
            EXPECT_STREQ(e.what(), "host failure");
        }
    }
    NSCorvel::SetExceptionBodyStorage(nullptr);
}
