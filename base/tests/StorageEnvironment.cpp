#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every throw goes through the body storage; the tests run with the one the program installs,
// which keeps each thread's bodies apart (work in ranges and driver threads throw too).
class CStorageEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        fStorage.reset(CreateThreadSafeExceptionBodyStorage());
        NSCorvel::SetExceptionBodyStorage(fStorage.get());
    }
    void TearDown() override { NSCorvel::SetExceptionBodyStorage(nullptr); }

private:
    std::unique_ptr<NSCorvel::IExceptionBodyStorage> fStorage;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CStorageEnvironment);

} // namespace
