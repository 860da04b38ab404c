#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "base/trace.h"

namespace base {
namespace {

std::string Address(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%8.8" PRIxPTR " ", reinterpret_cast<std::uintptr_t>(p));
    return text;
}

TEST(TraceDump, TwentyBytesGiveTwoLinesWithPartialWordsAsDots) {
    const unsigned char bytes[20] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                     'K', 'L', 'M', 0x00, 0x7f, 0xff, 'Q', 'R', 'S', 'T'};
    const std::string expected = Address(bytes) + "44434241 48474645 4c4b4a49 ff7f004d ABCDEFGHIJKLM...\n" +
                                 Address(bytes + 16) + "54535251 QRST............\n";
    EXPECT_EQ(FormatTraceDump(bytes, sizeof bytes), expected);
}

TEST(TraceDump, WordCutByTheEndOfTheRangeShowsNoNumber) {
    const unsigned char bytes[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(FormatTraceDump(bytes, sizeof bytes), Address(bytes) + "64636261 abcd............\n");
    EXPECT_EQ(FormatTraceDump(bytes, 0), "");
    EXPECT_EQ(FormatTraceDump(nullptr, 16), "");
}

}  // namespace
}  // namespace base
