// The start-up every entry of the program holds for its run: what it installs, that threads may
// throw into its storage at once, and that its end puts back what was there before it.
#include "base/CCarriedFailure.h"
#include "base/CThreadSafeExceptionBodyStorage.h"
#include "base/Exceptions.h"
#include "base/FailureCodes.h"
#include "base/IExceptionBodyStorage.h"
#include "base/ProcessStartUp.h"
#include "base/TextFormatting.h"

#include <gtest/gtest.h>

#include <latch>
#include <locale>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace NSCorvel;

namespace {

// Groups of three apart by a mark no user's locale has.
struct CUnderscoreGrouping : std::numpunct<wchar_t>
{
    wchar_t do_thousands_sep() const override { return L'_'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(ProcessStartUp, InstallsTheProgramsSetUpForItsRunAndPutsBackWhatWasThere)
{
    const std::unique_ptr<IExceptionBodyStorage> before(CreateBuiltInBasicExceptionBodyStorage());
    SetExceptionBodyStorage(before.get());
    const CShortName beforeTypes[] = {"earlier"};
    SetApplicationObjectTypes(beforeTypes, 1);
    NSTextPackage::InitNumberFormatting(std::locale(std::locale::classic(), new CUnderscoreGrouping));
    ASSERT_EQ(NSTextPackage::FormatInteger(1234567, NSTextPackage::kNumberPunctuation_Locale), u"1_234_567");

    const CShortName types[] = {"xml_format", "command", "undo_step"};
    {
        const CProcessStartUp startUp(TObjectTypeTable{types, 3});
        CThreadSafeExceptionBodyStorage& storage = startUp.GetStorage();
        EXPECT_EQ(GetExceptionBodyStorage(), &storage);
        EXPECT_EQ(GetApplicationObjectTypes().fNames, types);
        EXPECT_EQ(GetApplicationObjectTypes().fCount, 3u);
        // The number formatting of the user's locale, made afresh.
        EXPECT_EQ(NSTextPackage::FormatInteger(1234567, NSTextPackage::kNumberPunctuation_Locale).find(u'_'),
                  std::u16string::npos);
        // The entry's call scope, on its own thread only.
        EXPECT_EQ(storage.GetCallDepth(), 1u);
        std::thread([&] { EXPECT_EQ(storage.GetCallDepth(), 0u); }).join();
        EXPECT_EQ(before->GetCallDepth(), 0u);

        // Threads throw at once, as the workers of a read whose disk fails do; each failure
        // reaches the starting thread whole, and no body is left behind.
        constexpr int kThreads = 16, kThrows = 200;
        std::vector<CCarriedFailure> carried(kThreads * kThrows);
        {
            std::latch start(kThreads);
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    start.arrive_and_wait();
                    for (int i = 0; i < kThrows; ++i) {
                        try {
                            ThrowWithObjectType(XRead("range " + std::to_string(t)), "file");
                        } catch (...) {
                            carried[size_t(t * kThrows + i)] = CCarriedFailure::CopyCurrentException();
                        }
                    }
                    EXPECT_TRUE(storage.GetHandles().empty());
                });
            for (std::thread& thread : threads)
                thread.join();
        }
        int whole = 0;
        for (int k = 0; k < kThreads * kThrows; ++k) {
            try {
                carried[size_t(k)].Rethrow();
            } catch (const XRead& failure) {
                whole += std::string(failure.what()) == "range " + std::to_string(k / kThrows) &&
                         IsTargetObjectType(failure.GetBodyRef(), "file");
            } catch (...) {}
        }
        EXPECT_EQ(whole, kThreads * kThrows);
        carried.clear();
        EXPECT_TRUE(storage.GetHandles().empty());
    }

    EXPECT_EQ(GetExceptionBodyStorage(), before.get());
    EXPECT_EQ(GetApplicationObjectTypes().fNames, beforeTypes);
    EXPECT_EQ(GetApplicationObjectTypes().fCount, 1u);
    EXPECT_EQ(before->GetCallDepth(), 0u);
    SetApplicationObjectTypes(nullptr, 0);
    SetExceptionBodyStorage(nullptr);
    NSTextPackage::InitNumberFormatting();
}

} // namespace
