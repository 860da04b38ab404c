#include "platform/local_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace platform {
namespace {

TEST(LocalIpv4Addresses, EachAddressOnceNeverTheUnspecifiedOne) {
    const auto list = LocalIpv4Addresses();
    EXPECT_EQ(std::set<std::uint32_t>(list.begin(), list.end()).size(), list.size());
    EXPECT_EQ(std::count(list.begin(), list.end(), 0u), 0);
#ifndef _WIN32
    // The loopback interface is up wherever the tests run (in a network namespace of their own too).
    const unsigned char loopback[4] = {127, 0, 0, 1};
    std::uint32_t v;
    std::memcpy(&v, loopback, sizeof v);
    EXPECT_NE(std::find(list.begin(), list.end(), v), list.end());
#endif
}

}  // namespace
}  // namespace platform
