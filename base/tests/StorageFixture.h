#pragma once

#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/IExceptionBodyStorage.h"

#include <gtest/gtest.h>
#include <memory>

// Installs a fresh storage for each test and checks that no body outlives it.
class StorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fStorage.reset(NSCorvel::CreateBuiltInBasicExceptionBodyStorage());
        NSCorvel::SetExceptionBodyStorage(fStorage.get());
    }
    void TearDown() override
    {
        EXPECT_TRUE(fStorage->GetHandles().empty()) << "a body was leaked";
        NSCorvel::SetExceptionBodyStorage(nullptr);
    }
    NSCorvel::IExceptionBodyStorage& Storage() { return *fStorage; }

    std::unique_ptr<NSCorvel::IExceptionBodyStorage> fStorage;
};
