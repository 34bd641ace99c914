// The shared library as the program loads it: its exports and its factory.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "libs/tindra/Tindra.h"

using namespace NSTindra;

// Checks the built library from two sides: its dynamic symbol table, listed by the nm tool, must
// hold three names and no more, and its factory must answer one interface name and refuse another.
// The second test makes a headless window library first, hands it to the factory, and releases the
// two in reverse order.
TEST(TindraLibrary, ExportsOnlyItsFactoryAndAllocator)
{
    const std::string nm = TINDRA_NM;
    if (nm.empty() || nm.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "nm not found";
    const std::string command = nm + " -D --defined-only --format=just-symbols '" TINDRA_LIBRARY "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string symbol(line);
        while (!symbol.empty() && (symbol.back() == '\n' || symbol.back() == ' '))
            symbol.pop_back();
        if (!symbol.empty())
            symbols.insert(symbol);
    }
    // pclose waits for nm and gives its exit status, so a failed command stops the test before a
    // partial set is compared.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(symbols, (std::set<std::string>{"Tindra_Create", "Tindra_Delete", "Tindra_New"}));
}

TEST(TindraLibrary, MakesItsObjectForItsNameOnly)
{
    uint32_t result = 0;
    auto* skarv = static_cast<NSSkarv::ISkarv*>(Skarv_Create("ISkarv/headless", &result));
    ASSERT_NE(skarv, nullptr);
    EXPECT_EQ(Tindra_Create("ITindra2", skarv, &result), nullptr);
    EXPECT_EQ(result, kTindraInvalidArgument);
    ITindra* tindra = Tindra_Create("ITindra", skarv, &result);
    ASSERT_EQ(result, kTindraSuccess);
    EXPECT_TRUE(tindra->IsValid());
    uint32_t height = 0;
    EXPECT_EQ(tindra->GetToolbarHeight(0, &height), kTindraSuccess);
    EXPECT_EQ(height, 30u);
    delete tindra;
    skarv->Delete(1);
}
