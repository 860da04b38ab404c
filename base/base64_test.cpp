/*
 * Checks Base64Encode on inputs of lengths 0 to 3 and 6, which covers both padding forms, plus one
 * binary input.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Base64Test, EncodesWithPadding) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.out) << c.in;
    // Passing the length keeps the embedded zero byte.
    EXPECT_EQ(Base64Encode(std::string("\xFF\x00\xFE", 3)), "/wD+");
}

}  // namespace
}  // namespace base
