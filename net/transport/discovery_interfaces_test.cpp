/*
 * Tests the strict address parser on a table of good and bad texts, then DiscoveryInterfaces
 * against a fixed local list. A last test runs LoadDiscoveryInterfaces against a registry kept in
 * a temporary directory. The helpers turn address lists into space-joined dotted text, so each
 * expectation reads as a plain string.
 */
#include "net/transport/discovery_interfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "net/transport/server_list.h"
#include "platform/local_addresses.h"
#include "platform/registry.h"

namespace net {
namespace {

// A parse failure is reported as a test failure, yet 0 is still returned so the case can go on.
std::uint32_t Address(const char* dotted) {
    std::uint32_t a = 0;
    EXPECT_TRUE(ParseDottedIpv4(dotted, a)) << dotted;
    return a;
}

// Reads the four bytes in memory order, the inverse of ParseDottedIpv4, so the output does not
// depend on the machine's byte order.
std::string Dotted(std::uint32_t addressNetOrder) {
    unsigned char b[4];
    std::memcpy(b, &addressNetOrder, 4);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// An empty list gives an empty string, which is how "no addresses" is written in the tables.
std::string Joined(const std::vector<std::uint32_t>& list) {
    std::string out;
    for (std::uint32_t a : list) out += (out.empty() ? "" : " ") + Dotted(a);
    return out;
}

TEST(ParseDottedIpv4, FourDecimalPartsOnly) {
    struct Case {
        const char* text;
        bool ok;
        unsigned char bytes[4];
    } cases[] = {
        {"10.1.2.3", true, {10, 1, 2, 3}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"", false, {}},
        {"256.1.1.1", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.4.", false, {}},
        {".1.2.3", false, {}},
        {"1..3.4", false, {}},
        {"01.2.3.4", false, {}},  // octal to some readers
        {"1.2.3.0004", false, {}},
        {"1.2.3.4 ", false, {}},
        {"+1.2.3.4", false, {}},
        {"0x0a.1.2.3", false, {}},
        {"1.2.3.4x", false, {}},
        {"localhost", false, {}},
    };
    for (const auto& c : cases) {
        // Starts from a non-zero value so a successful parse must really overwrite all four bytes;
        // for failing cases the value is not checked.
        std::uint32_t a = 0xDEADBEEF;
        ASSERT_EQ(ParseDottedIpv4(c.text, a), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            // Compares memory bytes rather than a number, so the expectation holds on either byte
            // order.
            EXPECT_EQ(std::memcmp(&a, c.bytes, 4), 0) << c.text;
        }
    }
}

TEST(DiscoveryInterfaces, FromTheSettingAndTheLocalAddresses) {
    // Includes loopback and a repeated address to exercise both the loopback filter and
    // deduplication of the absent case.
    const std::vector<std::uint32_t> local = {Address("127.0.0.1"), Address("10.1.2.3"), Address("192.168.5.20"),
                                              Address("10.1.2.3")};
    const char* const kAbsent = nullptr;
    struct Case {
        const char* setting;  // nullptr: the value does not exist
        std::string expected;
    } cases[] = {
        {kAbsent, "10.1.2.3 192.168.5.20"},  // every address but loopback, each once
        {"", "10.1.2.3 192.168.5.20"},       // empty counts as absent
        {" \t", "10.1.2.3 192.168.5.20"},
        {"none", ""},
        {" NoNe ", ""},
        {"127.0.0.1", "127.0.0.1"},
        {"127.0.0.2", "127.0.0.2"},  // all of 127.0.0.0/8 is this machine
        {"192.168.5.20,10.1.2.3", "192.168.5.20 10.1.2.3"},  // in the setting's order
        {"10.1.2.3;192.168.5.20", "10.1.2.3 192.168.5.20"},
        {"10.1.2.3 \t192.168.5.20", "10.1.2.3 192.168.5.20"},
        {",;10.1.2.3,, ;192.168.5.20;", "10.1.2.3 192.168.5.20"},
        {"10.1.2.3, 10.1.2.3", "10.1.2.3"},
        {"10.1.2.4", ""},  // not this machine's
        {"0.0.0.0", ""},
        {"garbage", ""},
        {"none, 127.0.0.1", "127.0.0.1"},  // "none" only alone; here it is a malformed entry
        {"10.1.2.256, 10.1.2, 10.01.2.3, 10.1.2.3.4, -10.1.2.3, 10.1.2.3x, 127.0.0.1", "127.0.0.1"},
        {"10.1.2.3\r\n", "10.1.2.3"},
    };
    for (const auto& c : cases) {
        const auto setting = c.setting ? std::optional<std::string_view>(c.setting) : std::nullopt;
        EXPECT_EQ(Joined(DiscoveryInterfaces(setting, local)), c.expected)
            << (c.setting ? '"' + std::string(c.setting) + '"' : std::string("(absent)"));
    }
    // With no setting and no local addresses nothing is returned.
    EXPECT_EQ(Joined(DiscoveryInterfaces(std::nullopt, {})), "");
}

TEST(DiscoveryInterfaces, LoadReadsTheUsersValueOverTheMachines) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "discovery_interfaces";
    // Clears any registry left by an earlier run before values are written.
    std::filesystem::remove_all(dir);
    ::setenv("VELTRANA_REGISTRY", (dir / "registry").string().c_str(), 1);
    using platform::Hive;
    ASSERT_TRUE(platform::RegistryWriteString(Hive::LocalMachine, kSettingsKey, kDiscoveryInterfacesValue, "none"));
    ASSERT_TRUE(platform::RegistryWriteString(Hive::CurrentUser, kSettingsKey, kDiscoveryInterfacesValue,
                                              "127.0.0.1;10.999.0.1"));
    EXPECT_EQ(Joined(LoadDiscoveryInterfaces()), "127.0.0.1");
    ASSERT_TRUE(platform::RegistryWriteString(Hive::CurrentUser, kSettingsKey, kDiscoveryInterfacesValue, ""));
    // An empty user value is skipped, so the machine's "none" applies and the list is empty.
    EXPECT_EQ(Joined(LoadDiscoveryInterfaces()), "");  // the machine's "none"
    ASSERT_TRUE(platform::RegistryDeleteValue(Hive::LocalMachine, kSettingsKey, kDiscoveryInterfacesValue));
    // With the user value empty and the machine value deleted, the result must match the
    // absent-setting case over the real local addresses.
    EXPECT_EQ(LoadDiscoveryInterfaces(), DiscoveryInterfaces(std::nullopt, platform::LocalIpv4Addresses()));
    ::unsetenv("VELTRANA_REGISTRY");
    // Removes the temporary registry so later tests start without these values.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace net
