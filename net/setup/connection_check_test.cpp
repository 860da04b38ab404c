/*
 * Checks the text, caption and icon for each native result code, including an unlisted one, then
 * runs a live check against a local port.
 */
#include "net/setup/connection_check.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(ConnectionCheck, EveryNativeResultHasItsMessage) {
    struct Case {
        int code;
        const char* text;
        ui::MessageIcon icon;
    };
    const Case cases[] = {
        {0, "Connection OK", ui::MessageIcon::kNone},
        {2, "This connection cannot be tested as it is not a realtime connection", ui::MessageIcon::kStop},
        {3, "The connection was unable to be tested due to an unknown internal error", ui::MessageIcon::kStop},
        {4,
         "The network system on this machine reported an error.  This indicates networking is not working on this "
         "machine",
         ui::MessageIcon::kStop},
        {5, "Failed to connect to remote host.", ui::MessageIcon::kStop},
        {6, "A connection appeared to be made, but it did not come online for message exchange",
         ui::MessageIcon::kStop},
        {7, "An enquiry message was sent, but no response was received.", ui::MessageIcon::kStop},
        {9, "An unknown result code was returned.  Code = 9", ui::MessageIcon::kStop},
    };
    for (const Case& c : cases) {
        // The integers are cast straight to ConnectionTest, so the codes in the table must match
        // the enum's values.
        const ConnectionCheckMessage m = NativeTestMessage(static_cast<ConnectionTest>(c.code));
        EXPECT_EQ(m.text, c.text) << c.code;
        EXPECT_EQ(m.caption, "VTSExcel") << c.code;
        EXPECT_EQ(m.icon, c.icon) << c.code;
    }
}

TEST(ConnectionCheck, ClosedPortCannotConnect) {
    ServersDef def;
    // There is no user name, so the native path is taken; port 1 on loopback is expected to refuse
    // the connection.
    def.SetAddress("127.0.0.1:1");
    const std::optional<ConnectionCheckMessage> m = CheckConnection(def);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->text, "Failed to connect to remote host.");
}

}  // namespace
}  // namespace net
