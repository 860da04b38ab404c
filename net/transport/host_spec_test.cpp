/*
 * Checks the host specification parser against concrete texts: plain addresses, keywords in any
 * case, the grid forms, special channels, damaged input, the port rule every address form shares,
 * the one-address worksheet override, and which specifications count as one connection.
 */
#include "net/transport/host_spec.h"

#include <gtest/gtest.h>

namespace net {
namespace {

// The blanks and the tab are skipped, and with no "(" the text takes the plain-address path, where
// the colon splits "srv" from port 4040.
TEST(HostSpec, PlainAddressGivesOneEntry) {
    HostSpec s = ParseHostSpec("  \tsrv:4040");
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].name, "srv");
    EXPECT_EQ(s.entries[0].port, 4040);
    EXPECT_TRUE(s.group.empty());
    EXPECT_FALSE(s.grid);
}

TEST(HostSpec, KeywordsInAnyCase) {
    // Keywords are lowered before comparison, so HOST and Group match; both point forms add
    // nothing, and only the udp entry carries the UDP flag.
    HostSpec s = ParseHostSpec("HOST(a:1) ip(b:2) udp(c:3) Group(AbC) point() point(x)");
    ASSERT_EQ(s.entries.size(), 3u);
    EXPECT_EQ(s.entries[0].name, "a");
    EXPECT_EQ(s.entries[1].port, 2);
    EXPECT_TRUE(s.entries[2].udp);
    EXPECT_FALSE(s.entries[0].udp);
    EXPECT_EQ(s.group, "abc");
    EXPECT_FALSE(s.UsesSpecialChannel());
}

TEST(HostSpec, GridForms) {
    EXPECT_TRUE(ParseHostSpec("grid").grid);
    EXPECT_TRUE(ParseHostSpec("GRID").grid);
    // The "(" sends this text down the keyword path, where grid with empty parentheses still sets
    // the flag.
    EXPECT_TRUE(ParseHostSpec("grid() group(3)").grid);
}

TEST(HostSpec, SpecialChannels) {
    HostSpec s = ParseHostSpec("host(a:1) email(x@y) file(f.txt) disk(/tmp/d.bin) dmeg(handler)");
    EXPECT_EQ(s.email, "x@y");
    EXPECT_EQ(s.file, "f.txt");
    EXPECT_EQ(s.disk, "/tmp/d.bin");
    EXPECT_EQ(s.tableHandler, "handler");
    EXPECT_TRUE(s.UsesSpecialChannel());
}

TEST(HostSpec, LongNamesAreCutAndDamageIsSurvived) {
    std::string longName(300, 'n');
    // The group's parenthesis never closes, so its contents run to the end of the text; both
    // 300-character names are cut to kHostNameMax, yet the port after the colon is still read as
    // 7.
    HostSpec s = ParseHostSpec("host(" + longName + ":7) group(" + longName);
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].name.size(), kHostNameMax);
    EXPECT_EQ(s.entries[0].port, 7);
    EXPECT_EQ(s.group.size(), kHostNameMax);
    // Stray characters and unknown words do not stop the scan.
    HostSpec t = ParseHostSpec("%% what(ever) ))) host(b:99999) host(c:12)");
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].port, 80);  // out of range
    EXPECT_EQ(t.entries[1].name, "c");
}

// Every form of address names its port the same way: 80 unless a port from 1 to 65535 is given.
TEST(HostSpec, PortOfEveryFormOfAddress) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
        const char* group;
    };
    // "srv:" leaves no digits, "srv:0" is below 1, "srv:abc" starts with a letter and "srv:70000"
    // passes 65535, so each ends at port 80.
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", 80, ""},
        {"srv:4040", "srv", 4040, ""},
        {"srv:", "srv", 80, ""},
        {"srv:0", "srv", 80, ""},
        {"srv:abc", "srv", 80, ""},
        {"srv:70000", "srv", 80, ""},
        {"host(srv)", "srv", 80, ""},
        {"host(srv) group(12)", "srv", 80, "12"},
        {"ip(srv:81) group(Ab)", "srv", 81, "ab"},
        {"udp(srv)", "srv", 80, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HostSpec s = ParseHostSpec(c.text);
        ASSERT_EQ(s.entries.size(), 1u);
        EXPECT_EQ(s.entries[0].name, c.host);
        EXPECT_EQ(s.entries[0].port, c.port);
        EXPECT_EQ(s.group, c.group);
    }
}

// A worksheet override names one server and nothing else; the caller's group is added.
TEST(HostSpec, ServerOverrideNamesOneHost) {
    struct Case {
        const char* text;
        bool accepted;
        const char* host;
        std::uint16_t port;
    };
    // Each refused text holds a parenthesis, blank or comma, is blank throughout, or leaves the
    // name before ":" empty as ":81" does; "srv:x" is accepted with port 80.
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 80},
        {"  srv:4040\t", true, "srv", 4040},
        {"srv:x", true, "srv", 80},
        {"127.0.0.1:1) host(127.0.0.1:2", false, "", 0},  // a fallback host
        {"srv:1) group(7", false, "", 0},                 // another connection group
        {"srv) disk(/tmp/x", false, "", 0},               // a channel
        {"host(srv:1)", false, "", 0},
        {"a b", false, "", 0},
        {"a,b", false, "", 0},
        {"", false, "", 0},
        {"   ", false, "", 0},
        {":81", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<HostSpec> s = ParseServerOverride(c.text, "Grp9");
        ASSERT_EQ(s.has_value(), c.accepted);
        if (!s) continue;
        ASSERT_EQ(s->entries.size(), 1u);
        EXPECT_EQ(s->entries[0].name, c.host);
        EXPECT_EQ(s->entries[0].port, c.port);
        EXPECT_EQ(s->group, "grp9");
        EXPECT_FALSE(s->UsesSpecialChannel());
    }
}

TEST(HostSpec, SameHostComparesTheWholeSpecification) {
    const HostSpec one = ParseHostSpec("host(a:1) group(5)");
    EXPECT_TRUE(SameHost(one, ParseHostSpec("HOST(a:1) GROUP(5)")));
    EXPECT_FALSE(SameHost(one, ParseHostSpec("host(a:1) host(b:2) group(5)")));  // a fallback entry
    // Entries compare as an ordered list, so the same two hosts in the other order make a
    // different connection.
    EXPECT_FALSE(SameHost(one, ParseHostSpec("host(b:2) host(a:1) group(5)")));
    EXPECT_FALSE(SameHost(one, ParseHostSpec("host(a:1) group(6)")));
    EXPECT_FALSE(SameHost(one, ParseHostSpec("udp(a:1) group(5)")));
    EXPECT_FALSE(SameHost(one, ParseHostSpec("host(a:1) group(5) disk(/tmp/x)")));
    // A plain address without a port gets 80, so it equals an explicit host(a:80).
    EXPECT_TRUE(SameHost(ParseHostSpec("a"), ParseHostSpec("host(a:80)")));
}

TEST(HostSpec, ServerPortRule) {
    EXPECT_EQ(ParseServerPort(""), 80);
    EXPECT_EQ(ParseServerPort("0"), 80);
    EXPECT_EQ(ParseServerPort("abc"), 80);
    // LeadingPort stops at the first non-digit, so "8080x" keeps 8080.
    EXPECT_EQ(ParseServerPort("8080x"), 8080);
    EXPECT_EQ(ParseServerPort("70000"), 80);
}

}  // namespace
}  // namespace net
