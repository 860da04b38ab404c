#include "net/transport/host_spec.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(HostSpec, PlainAddressGivesOneEntry) {
    HostSpec s = ParseHostSpec("  \tsrv:4040");
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].name, "srv");
    EXPECT_EQ(s.entries[0].port, 4040);
    EXPECT_TRUE(s.group.empty());
    EXPECT_FALSE(s.grid);
}

TEST(HostSpec, KeywordsInAnyCase) {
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
    HostSpec s = ParseHostSpec("host(" + longName + ":7) group(" + longName);
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_EQ(s.entries[0].name.size(), kHostNameMax);
    EXPECT_EQ(s.entries[0].port, 7);
    EXPECT_EQ(s.group.size(), kHostNameMax);
    // Stray characters and unknown words do not stop the scan.
    HostSpec t = ParseHostSpec("%% what(ever) ))) host(b:99999) host(c:12)");
    ASSERT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries[0].port, 0);  // out of range
    EXPECT_EQ(t.entries[1].name, "c");
}

TEST(HostSpec, ServerPortRule) {
    EXPECT_EQ(ParseServerPort(""), 80);
    EXPECT_EQ(ParseServerPort("0"), 80);
    EXPECT_EQ(ParseServerPort("abc"), 80);
    EXPECT_EQ(ParseServerPort("8080x"), 8080);
    EXPECT_EQ(ParseServerPort("70000"), 80);
}

}  // namespace
}  // namespace net
