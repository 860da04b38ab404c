/*
 * Checks that secrets pass through ProtectSecret and UnprotectSecret unchanged with no upgrade
 * flag, and that RestrictFileToOwner turns a 0644 file into 0600.
 */
#include "platform/protect.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {

TEST(Protect, ValuesRoundTripAndFilesCanBeClosedToOthers) {
    std::string plain;
    bool wasPlain = true;
    ASSERT_TRUE(UnprotectSecret(ProtectSecret("pw"), plain, wasPlain));
    EXPECT_EQ(plain, "pw");
    // wasPlain starts true, so this proves UnprotectSecret clears it.
    EXPECT_FALSE(wasPlain);

    std::string path = ::testing::TempDir() + "protect_owner_only";
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(RestrictFileToOwner(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace platform
