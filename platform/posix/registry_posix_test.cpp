/*
 * Exercises the file-backed registry end to end. Each FileRegistryTest case points
 * VELTRANA_REGISTRY at its own file in the temp folder, named from the process id and the test
 * name. The folder is wiped before and after, so each case starts with no file and parallel runs
 * share none. The cases cover per-hive storage, case-insensitive lookup, escaping, number parsing,
 * corrupt input, concurrent writers and how the file location is chosen.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "platform/posix/registry_store.h"
#include "platform/registry.h"

namespace platform {
namespace {

constexpr const char* kKey = "SOFTWARE\\Brantwell\\VeltranaExcel";

class FileRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("veltrana-reg-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears leftovers of an earlier run that stopped before TearDown.
        std::filesystem::remove_all(dir_);
        path_ = (dir_ / "sub" / "registry").string();  // the parent folder is created on first write
        ::setenv("VELTRANA_REGISTRY", path_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("VELTRANA_REGISTRY");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(FileRegistryTest, RoundTripsValuesPerHiveIgnoringCase) {
    std::string out;
    // Nothing has been written yet; a missing file reads as an empty store.
    EXPECT_FALSE(RegistryReadString(Hive::CurrentUser, kKey, "RunOptions", out));

    ASSERT_TRUE(RegistryWriteString(Hive::CurrentUser, kKey, "RunOptions", "9"));
    ASSERT_TRUE(RegistryWriteString(Hive::LocalMachine, kKey, "RunOptions", "1"));
    // This is the same entry as the first write, because key and name differ only in ASCII case,
    // so Set replaces its value.
    ASSERT_TRUE(RegistryWriteString(Hive::CurrentUser, "software\\brantwell\\veltranaexcel", "RUNOPTIONS", "13"));

    ASSERT_TRUE(RegistryReadString(Hive::CurrentUser, kKey, "runoptions", out));
    EXPECT_EQ(out, "13");  // overwritten through the differently cased names
    ASSERT_TRUE(RegistryReadString(Hive::LocalMachine, kKey, "RunOptions", out));
    // The LocalMachine value stays separate, since entries match only within their own hive.
    EXPECT_EQ(out, "1");

    // Awkward bytes survive the line format; reads cut at maxBytes.
    const std::string awkward = std::string("a\tb\nc\r%41\\=\x01\x7f\xff", 14);
    // The value holds tab, newline, carriage return, '%', 0x01 and 0x7f, which must be written as
    // %XX, and backslash, '=' and 0xff, which go raw; the literal %41 must come back as three
    // characters, not as A.
    ASSERT_TRUE(RegistryWriteString(Hive::CurrentUser, kKey, "Server.1.p", awkward));
    ASSERT_TRUE(RegistryReadString(Hive::CurrentUser, kKey, "Server.1.p", out));
    EXPECT_EQ(out, awkward);
    ASSERT_TRUE(RegistryReadString(Hive::CurrentUser, kKey, "Server.1.p", out, 3));
    // maxBytes 3 keeps the first three bytes, a tab b.
    EXPECT_EQ(out, "a\tb");

    EXPECT_TRUE(RegistryDeleteValue(Hive::CurrentUser, kKey, "runoptions"));
    EXPECT_FALSE(RegistryReadString(Hive::CurrentUser, kKey, "RunOptions", out));
    // Remove finds nothing, so change returns false and no file is written, yet ModifyStore still
    // reports success.
    EXPECT_TRUE(RegistryDeleteValue(Hive::CurrentUser, kKey, "RunOptions"));  // already gone
    // Deleting from CurrentUser leaves the LocalMachine entry untouched.
    EXPECT_TRUE(RegistryReadString(Hive::LocalMachine, kKey, "RunOptions", out));
}

TEST_F(FileRegistryTest, NumbersRoundTripAndTextIsNoNumber) {
    std::uint32_t n = 0;
    EXPECT_FALSE(RegistryReadNumber(Hive::CurrentUser, kKey, "xlhost.exe", n));
    ASSERT_TRUE(RegistryWriteNumber(Hive::CurrentUser, kKey, "xlhost.exe", 11001));
    // Value names are also compared without regard to case.
    ASSERT_TRUE(RegistryReadNumber(Hive::CurrentUser, kKey, "XLHOST.EXE", n));
    EXPECT_EQ(n, 11001u);
    ASSERT_TRUE(RegistryWriteString(Hive::CurrentUser, kKey, "Server", "srv:80"));
    // The colon is not a digit, so the text is rejected.
    EXPECT_FALSE(RegistryReadNumber(Hive::CurrentUser, kKey, "Server", n));
    ASSERT_TRUE(RegistryWriteString(Hive::CurrentUser, kKey, "Huge", "4294967296"));
    // 4294967296 is 2^32, one past the largest uint32, so the overflow check rejects it.
    EXPECT_FALSE(RegistryReadNumber(Hive::CurrentUser, kKey, "Huge", n));
}

TEST_F(FileRegistryTest, CorruptFileReadsAsEmptyAndIsReplacedOnWrite) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    // A fixed seed means every run writes the same junk.
    std::mt19937 random(7);
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>(random()));
    junk += "\nHKCU\t%\t%zz\t%4";  // a bad escape is taken literally
    std::ofstream(path_, std::ios::binary) << junk;

    std::string out;
    EXPECT_FALSE(RegistryReadString(Hive::CurrentUser, kKey, "RunOptions", out));
    // The last line parses: % and %4 are too short to be escapes and %zz has no hex digits, so all
    // three stay literal.
    EXPECT_TRUE(RegistryReadString(Hive::CurrentUser, "%", "%zz", out));
    EXPECT_EQ(out, "%4");

    // The write loads whatever parsed from the junk, adds the value and replaces the file with the
    // serialised store.
    ASSERT_TRUE(RegistryWriteString(Hive::CurrentUser, kKey, "RunOptions", "5"));
    ASSERT_TRUE(RegistryReadString(Hive::CurrentUser, kKey, "RunOptions", out));
    EXPECT_EQ(out, "5");
}

// Four threads each add 25 distinct names. Each call opens the lock file afresh, so flock also
// excludes threads of one process, and no writer saves over another's update; all 100 values must
// be readable afterwards.
TEST_F(FileRegistryTest, ConcurrentWritersLoseNoUpdate) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kWrites; ++i) {
                const std::string name = "v" + std::to_string(t) + "." + std::to_string(i);
                RegistryWriteString(Hive::CurrentUser, kKey, name, name);
            }
        });
    }
    for (auto& w : writers) w.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "v" + std::to_string(t) + "." + std::to_string(i);
            std::string out;
            ASSERT_TRUE(RegistryReadString(Hive::CurrentUser, kKey, name, out)) << name;
            EXPECT_EQ(out, name);
        }
    }
}

// Precedence is VELTRANA_REGISTRY as given, then XDG_CONFIG_HOME, then HOME/.config, each of the
// last two followed by BrantwellVeltrana/registry.
TEST(RegistryFilePath, FollowsEnvironment) {
    ::setenv("VELTRANA_REGISTRY", "/tmp/x/reg", 1);
    EXPECT_EQ(posix::RegistryFilePath(), "/tmp/x/reg");
    ::unsetenv("VELTRANA_REGISTRY");
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(posix::RegistryFilePath(), "/tmp/cfg/BrantwellVeltrana/registry");
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // HOME may be unset, in which case the last check is skipped.
    if (home) {
        EXPECT_EQ(posix::RegistryFilePath(), std::string(home) + "/.config/BrantwellVeltrana/registry");
    }
}

}  // namespace
}  // namespace platform
