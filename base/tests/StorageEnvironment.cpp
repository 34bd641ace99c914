#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every throw goes through the body storage; the tests run with one installed.
class CStorageEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        fStorage.reset(NSCorvel::CreateBuiltInBasicExceptionBodyStorage());
        NSCorvel::SetExceptionBodyStorage(fStorage.get());
    }
    void TearDown() override { NSCorvel::SetExceptionBodyStorage(nullptr); }

private:
    std::unique_ptr<NSCorvel::IExceptionBodyStorage> fStorage;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CStorageEnvironment);

} // namespace
