/*
 * Checks that names differing in case share one definition, the chain formula, truncation to 87
 * characters, and that racing first uses make a single definition. Definitions outlive each test
 * in the process, so every test uses names of its own.
 */
#include "pinboard/pinboard_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/performance_counter.h"

namespace pinboard {
namespace {

TEST(PinboardDefinition, NamesDifferingInCaseShareOneDefinition) {
    KexoLibPinboardDefinition& a = FindOrCreatePinboardDefinition("Case.Test.Shops");
    KexoLibPinboardDefinition& b = FindOrCreatePinboardDefinition("case.test.SHOPS");
    EXPECT_EQ(&a, &b);
    EXPECT_STREQ(a.name, "Case.Test.Shops");  // as first used
    ASSERT_NE(a.counter, nullptr);
    EXPECT_STREQ(a.counter->name(), "Case.Test.Shops");
    EXPECT_EQ(FindPinboardDefinition("CASE.TEST.SHOPS"), &a);
    EXPECT_EQ(FindPinboardDefinition("case.test.other"), nullptr);
}

TEST(PinboardDefinition, ChainIsTheLowerCaseSumModulo32) {
    // 'a' is 97, so chain 1; "AB" folds to 97 + 98 = 195, chain 3.
    EXPECT_EQ(DefinitionChainOf("a"), 'a' % 32);
    EXPECT_EQ(DefinitionChainOf("AB"), ('a' + 'b') % 32);
    EXPECT_GE(DefinitionChainOf("\xE9\xE9"), 0);  // bytes above 127 still give a chain 0..31
    EXPECT_LT(DefinitionChainOf("\xE9\xE9"), 32);
}

TEST(PinboardDefinition, LongNamesKeepTheirFirst87Characters) {
    const std::string base(87, 'n');
    KexoLibPinboardDefinition& a = FindOrCreatePinboardDefinition(base + "x");
    KexoLibPinboardDefinition& b = FindOrCreatePinboardDefinition(base + "yyyy");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(std::string(a.name), base);
}

TEST(PinboardDefinition, ConcurrentFirstUseMakesOneDefinition) {
    std::vector<KexoLibPinboardDefinition*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = &FindOrCreatePinboardDefinition(t % 2 ? "race.name" : "RACE.NAME"); });
    for (auto& th : threads) th.join();
    for (auto* d : seen) EXPECT_EQ(d, seen[0]);
    int inChain = 0;
    ForEachPinboardDefinition([&](KexoLibPinboardDefinition& d) { inChain += std::string(d.name) == seen[0]->name; });
    EXPECT_EQ(inChain, 1);
}

}  // namespace
}  // namespace pinboard
