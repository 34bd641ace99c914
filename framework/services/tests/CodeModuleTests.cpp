#include "framework/services/CodeModule.h"

#include "framework/services/ServicesSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace NSTrasko;

namespace {

class CTestModule final : public CABCCodeModule
{
public:
    explicit CTestModule(const std::u16string& name) : CABCCodeModule(GetExecutableModuleInfo(name)) {}
};

bool OnCreatingThreadElsewhere()
{
    bool answer = false;
    std::thread([&] { answer = IsOnCreatingThread(); }).join();
    return answer;
}

} // namespace

TEST(CodeModule, TheFirstModuleIsCurrentUntilAnyModuleGoes)
{
    ASSERT_EQ(CABCCodeModule::GetCurrent(), nullptr);
    EXPECT_TRUE(IsOnCreatingThread());
    EXPECT_TRUE(OnCreatingThreadElsewhere()); // every thread, before any module exists

    auto first = std::make_unique<CApplicationTarget>(u"Tavorin");
    EXPECT_EQ(CABCCodeModule::GetCurrent(), first.get());
    EXPECT_EQ(GetCurrentModuleName(), u"Tavorin");
    EXPECT_EQ(GetCurrentModuleHandle(), nullptr);
    EXPECT_TRUE(IsOnCreatingThread());
    EXPECT_FALSE(OnCreatingThreadElsewhere());

    // The module's file is this test program, in its folder.
    const std::u16string path = GetCodeModuleFilePath(*first);
    EXPECT_EQ(path.substr(path.rfind(u'/') + 1), u"framework_services_code_module_tests");
    EXPECT_EQ(PathOfDir(*GetCodeModuleFolder(*first)), path.substr(0, path.rfind(u'/') + 1));
    // The version read from the module's file is the one the running program carries.
    EXPECT_TRUE(GetCodeModuleVersion(*first) == GetLoadedModuleVersionNumber(nullptr));
    EXPECT_TRUE(GetCurrentModuleVersion() == GetLoadedModuleVersionNumber(nullptr));

    {
        CTestModule second(u"other");
        EXPECT_EQ(CABCCodeModule::GetCurrent(), first.get());
    }
    EXPECT_EQ(CABCCodeModule::GetCurrent(), nullptr); // the second one cleared it all the same
    EXPECT_TRUE(OnCreatingThreadElsewhere());
    EXPECT_ANY_THROW(GetCurrentModuleName());
    first.reset();

    CTestModule third(u"third");
    EXPECT_EQ(CABCCodeModule::GetCurrent(), &third);
}
