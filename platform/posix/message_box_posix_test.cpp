/*
 * Checks the exact line ShowMessage writes to standard error.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(MessageBox, WithoutADisplayTheMessageGoesToStderrWithItsCaption) {
    ::testing::internal::CaptureStderr();
    ShowMessage("URL or file not found", "VTSExcel", MessageIcon::Exclamation);
    // The caption comes in brackets, then one space, the text and a newline.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[VTSExcel] URL or file not found\n");
}

}  // namespace
}  // namespace platform
