#include <gtest/gtest.h>

#include "tools/xlhost/registry_assignment.h"

namespace xlhost {

using platform::Hive;
namespace {

struct AssignmentCase {
    const char* text;
    bool ok;
    Hive hive;
    const char* key;
    const char* name;
    const char* value;
};

TEST(ParseRegistryAssignment, SplitsAtFirstEqualsAndLastBackslash) {
    const AssignmentCase cases[] = {
        {"HKCU\\Software\\Brantwell\\VeltranaExcel\\RunOptions=9", true, Hive::CurrentUser,
         "Software\\Brantwell\\VeltranaExcel", "RunOptions", "9"},
        {"hklm\\SOFTWARE\\Brantwell\\VeltranaExcel\\Server=a=b\\c", true, Hive::LocalMachine,
         "SOFTWARE\\Brantwell\\VeltranaExcel", "Server", "a=b\\c"},
        {"HKEY_CURRENT_USER\\K\\N=", true, Hive::CurrentUser, "K", "N", ""},
        {"HKCU\\Software\\Brantwell\\VeltranaExcel\\Chip\\LocalPath=C:\\x", true, Hive::CurrentUser,
         "Software\\Brantwell\\VeltranaExcel\\Chip", "LocalPath", "C:\\x"},
        {"HKCU\\Software\\Name", false, Hive::CurrentUser, "", "", ""},      // no "="
        {"HKXX\\Software\\Name=1", false, Hive::CurrentUser, "", "", ""},    // unknown hive
        {"Software\\Name=1", false, Hive::CurrentUser, "", "", ""},          // no hive
        {"HKCU\\Software\\=1", false, Hive::CurrentUser, "", "", ""},        // no name
        {"HKCU\\Name=1", false, Hive::CurrentUser, "", "", ""},              // no key
        {"", false, Hive::CurrentUser, "", "", ""},
    };
    for (const AssignmentCase& c : cases) {
        SCOPED_TRACE(c.text);
        Hive hive = Hive::CurrentUser;
        std::string key, name, value;
        ASSERT_EQ(ParseRegistryAssignment(c.text, hive, key, name, value), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(hive, c.hive);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace
}  // namespace xlhost
