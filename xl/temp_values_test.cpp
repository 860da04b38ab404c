/*
 * Tests for the temporary value area's bounds and builders. Each test uses its own heap-allocated
 * area rather than the shared TempValues(). The tests check where the end limit falls, that the
 * offset stays even, that failed requests take nothing, and that the builders produce readable
 * old-style values.
 */
#include "xl/temp_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "xl/excel_text.h"

namespace xl {
namespace {

TEST(TempValueArea, RequestEndingExactlyAtTheLimitSucceedsOneMoreFails) {
    auto area = std::make_unique<TempValueArea>();
    EXPECT_NE(area->Take(TempValueArea::kBytes), nullptr);
    EXPECT_EQ(area->Take(1), nullptr);
    area->Reset();
    EXPECT_EQ(area->Take(TempValueArea::kBytes + 1), nullptr);
    EXPECT_EQ(area->offset(), 0u);  // a failed request takes nothing

    // 3 bytes move the offset to 4, because an odd offset is rounded up.
    EXPECT_NE(area->Take(3), nullptr);
    EXPECT_EQ(area->offset(), 4u);  // kept even
    // kBytes - 4 more bytes end exactly at the limit.
    EXPECT_NE(area->Take(TempValueArea::kBytes - 4), nullptr);
    EXPECT_EQ(area->Num(1.0), nullptr);  // full: builders give nothing
}

TEST(TempValueArea, BuildersMakeOldStyleValues) {
    auto area = std::make_unique<TempValueArea>();
    xl::XLOPER* n = area->Num(10.0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->xltype, xl::xltypeNum);
    EXPECT_EQ(n->val.num, 10.0);
    xl::XLOPER* i = area->Int(11);
    EXPECT_EQ(i->xltype, xl::xltypeInt);
    EXPECT_EQ(i->val.w, 11);

    xl::XLOPER* s = area->Str("Veltrana");
    EXPECT_EQ(TextFromValue(s), "Veltrana");
    const std::string longText(300, 'z');
    EXPECT_EQ(TextFromValue(area->Str(longText)), std::string(255, 'z'));

    // Byte 0 is reserved; StrInBuffer writes the length 4 there.
    char buffer[16] = "\0Help";
    xl::XLOPER* inBuffer = area->StrInBuffer(buffer);
    EXPECT_EQ(inBuffer->val.str, buffer);
    EXPECT_EQ(TextFromValue(inBuffer), "Help");

    // A text that does not fit leaves the area as it was.
    area->Reset();
    // This leaves room for at most the value record and four bytes, too little for the record plus
    // the 17 bytes of the counted text.
    area->Take(TempValueArea::kBytes - sizeof(xl::XLOPER) - 4);
    const std::size_t before = area->offset();
    EXPECT_EQ(area->Str("longer than four"), nullptr);
    EXPECT_EQ(area->offset(), before);
}

}  // namespace
}  // namespace xl
