/*
 * Tests the application object's settings, data folder, trace file and start-up against a private
 * registry and application-data folder. Each test first writes registry values or files, then
 * builds its own CBrantwellVeltranaApp and calls LoadSettings, TraceOpen or InitInstance, and
 * finally checks the fields and files that result. The settings table runs every row in a fresh
 * ScratchEnvironment, so registry values and trace files from one row never reach the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "addin/app_test_util.h"
#include "addin/brantwell_veltrana_app.h"
#include "platform/registry.h"

namespace addin {
namespace {

using platform::Hive;

// One row of the settings table. Each optional text is written to its hive only when present, and
// the last three fields give the runOptions, funcFlags and tracing state expected after
// LoadSettings.
struct SettingsCase {
    const char* label;
    std::optional<const char*> lmRunOptions, cuRunOptions, lmFuncFlags, cuFuncFlags;
    std::int32_t runOptions;
    std::int32_t funcFlags;
    bool tracing;
};

TEST(AppSettings, RunOptionsAndFuncFlagsFromTheRightHives) {
    // An expected 4 where no usable RunOptions is written is the field's starting value,
    // kRunOptionSendUsage. FuncFlags is read from the local-machine hive only, so the current-user
    // row keeps 0. "4" sets the developer-mode bit and opens the trace; "3" leaves it closed.
    const SettingsCase cases[] = {
        {"no key at all", {}, {}, {}, {}, 4, 0, false},
        {"current user wins over local machine", "1", "9", {}, {}, 9, 0, false},
        {"local machine alone", "1", {}, {}, {}, 1, 0, false},
        {"empty value leaves the default", {}, "", {}, {}, 4, 0, false},
        {"decimal conversion stops at the first non-digit", {}, " 12abc", {}, {}, 12, 0, false},
        {"no digits convert to 0", {}, "abc", {}, {}, 0, 0, false},
        {"FuncFlags in the current user only has no effect", {}, {}, {}, "4", 4, 0, false},
        {"developer mode opens the trace", {}, {}, "4", {}, 4, 4, true},
        {"other FuncFlags bits do not", {}, {}, "3", {}, 4, 3, false},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new environment per row empties the registry and the APPDATA folder that the row's
        // values and trace file go into.
        testing::ScratchEnvironment env;
        const auto write = [](Hive hive, const char* name, std::optional<const char*> value) {
            if (value) {
                ASSERT_TRUE(platform::RegistryWriteString(hive, kSettingsKey, name, *value));
            }
        };
        write(Hive::LocalMachine, "RunOptions", c.lmRunOptions);
        write(Hive::CurrentUser, "RunOptions", c.cuRunOptions);
        write(Hive::LocalMachine, "FuncFlags", c.lmFuncFlags);
        write(Hive::CurrentUser, "FuncFlags", c.cuFuncFlags);

        CBrantwellVeltranaApp app;
        const auto tracePath = env.root / "VTSExcelTrace.out";
        // Pointing the trace into the scratch folder keeps the default relative name out of the
        // working folder. The file exists afterwards only if developer mode opened it.
        app.SetTraceFileName(tracePath.string());
        app.LoadSettings();
        EXPECT_EQ(app.runOptions.load(), c.runOptions);
        EXPECT_EQ(app.funcFlags.load(), c.funcFlags);
        EXPECT_EQ(app.IsTracing(), c.tracing);
        EXPECT_EQ(std::filesystem::exists(tracePath), c.tracing);
    }
}

TEST(AppSettings, LaterLoadsOverwriteOnlyWhatTheRegistryHolds) {
    testing::ScratchEnvironment env;
    CBrantwellVeltranaApp app;
    ASSERT_TRUE(platform::RegistryWriteString(Hive::CurrentUser, kSettingsKey, "RunOptions", "9"));
    app.LoadSettings();
    EXPECT_EQ(app.runOptions.load(), 9);
    // After the delete, the second LoadSettings finds no value and leaves 9 in place instead of
    // going back to the starting 4.
    ASSERT_TRUE(platform::RegistryDeleteValue(Hive::CurrentUser, kSettingsKey, "RunOptions"));
    app.LoadSettings();
    EXPECT_EQ(app.runOptions.load(), 9);
}

TEST(AppSettings, DataFolderIsCreatedUnderApplicationData) {
    testing::ScratchEnvironment env;
    const auto expected = env.root / "appdata" / "Brantwell" / "VTSExcel";
    // Nothing is created yet, so FindDataFolder answers empty. LoadSettings then creates the
    // folder through EnsureDataFolder and stores it.
    EXPECT_EQ(FindDataFolder(), "");
    CBrantwellVeltranaApp app;
    app.LoadSettings();
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(app.DataFolder(), expected.string());
    EXPECT_EQ(app.DataFilePath("Srv_x-1.dat"), (expected / "Srv_x-1.dat").string());
    EXPECT_EQ(FindDataFolder(), expected.string());
}

TEST(AppSettings, DataFolderBelowTheWorkingFolderIsNotTaken) {
    testing::ScratchEnvironment env;
    // A matching folder below the working folder must still give no data folder once APPDATA is
    // unset.
    std::filesystem::create_directories(env.root / "work" / "Brantwell" / "VTSExcel");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(env.root / "work");
    ::unsetenv("APPDATA");
    EXPECT_EQ(FindDataFolder(), "");
    CBrantwellVeltranaApp app;
    app.LoadSettings();  // nothing to create without an application-data folder
    EXPECT_EQ(app.DataFolder(), "");
    std::filesystem::current_path(previous);
}

TEST(AppTrace, WritesAreFlushedAndStopWhenClosed) {
    testing::ScratchEnvironment env;
    CBrantwellVeltranaApp app;
    const auto path = env.root / "trace.out";
    std::filesystem::create_directories(env.root);
    { std::ofstream(path) << "old contents"; }
    app.SetTraceFileName(path.string());
    // This write comes before TraceOpen, so IsTracing is false and it never reaches the file.
    // TraceOpen's "w+" mode then also empties the old contents.
    app.TraceWrite("not open yet\n");
    ASSERT_TRUE(app.TraceOpen());
    ASSERT_TRUE(app.TraceOpen());  // already open: no second file
    app.TraceWrite("Pinboard Request: x\n");
    app.TraceWrite("no line end");
    EXPECT_EQ(testing::ScratchEnvironment::ReadFile(path), "Pinboard Request: x\nno line end");
    const unsigned char bytes[4] = {'a', 'b', 'c', 'd'};
    app.TraceDump(bytes, 4);
    // Only a fragment of base::FormatTraceDump's line for these four bytes is checked, not the
    // whole line.
    EXPECT_NE(testing::ScratchEnvironment::ReadFile(path).find("64636261 abcd"), std::string::npos);
    app.TraceClose();
    app.TraceWrite("after close\n");
    EXPECT_EQ(testing::ScratchEnvironment::ReadFile(path).find("after close"), std::string::npos);

    // A missing folder makes fopen fail, so TraceOpen returns false and tracing stays off.
    app.SetTraceFileName((env.root / "missing-folder" / "trace.out").string());
    EXPECT_FALSE(app.TraceOpen());
    EXPECT_FALSE(app.IsTracing());
}

TEST(AppStartUp, InitInstanceReadsTheChipLocalPath) {
    testing::ScratchEnvironment env;
    ASSERT_TRUE(platform::RegistryWriteString(Hive::CurrentUser, kChipSettingsKey, "LocalPath", "C:\\chips"));
    CBrantwellVeltranaApp app;
    // The constructor sets the stamp before InitInstance runs. The stamp and buildDate expand the
    // same __DATE__ and __TIME__ in one file, so afterwards the stamp equals the prefix plus
    // buildDate.
    EXPECT_EQ(app.buildStamp.rfind("VeltranaExecl ", 0), 0u);
    EXPECT_EQ(app.InitInstance(), 1);
    EXPECT_EQ(app.chipLocalPath, "C:\\chips");
    EXPECT_EQ(app.buildStamp, "VeltranaExecl " + app.buildDate);
    EXPECT_EQ(app.modulePath, "");  // the test program has no add-in module loaded
}

}  // namespace
}  // namespace addin
