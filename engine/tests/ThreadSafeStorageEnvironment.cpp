// Tests whose driver threads call into the program install the thread-safe exception-body
// storage the program itself uses: the callbacks enter call scopes on those threads.
#include <gtest/gtest.h>

#include <memory>

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"

namespace {

class CThreadSafeStorageEnvironment : public ::testing::Environment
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

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CThreadSafeStorageEnvironment);

} // namespace
