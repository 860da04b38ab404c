/*
 * Turns a server connection test into message box text. Servers with a user name are tested by an
 * authenticated HTTP GET of "/echo.bin"; all others by creating a private native host and mapping
 * its result code through NativeTestMessage. The stop icon is the default, and only a successful
 * test clears it.
 */
#include "net/setup/connection_check.h"

#include <cstdio>

#include "net/kexo_client.h"
#include "net/transport/client_http.h"

namespace net {
namespace {

constexpr const char* kNativeCaption = "VTSExcel";
constexpr const char* kHttpOkCaption = "Brantwell Excel Add";
constexpr std::size_t kMaxErrorText = 4000;

}  // namespace

ConnectionCheckMessage NativeTestMessage(ConnectionTest result) {
    // The message starts with the native caption and the stop icon; only kAnswered clears the
    // icon.
    ConnectionCheckMessage m{"", kNativeCaption, ui::MessageIcon::kStop};
    switch (result) {
        case ConnectionTest::kAnswered:
            m.text = "Connection OK";
            m.icon = ui::MessageIcon::kNone;
            break;
        case ConnectionTest::kNothingToTest:
            m.text = "This connection cannot be tested as it is not a realtime connection";
            break;
        case ConnectionTest::kOtherAnswer:
            m.text = "The connection was unable to be tested due to an unknown internal error";
            break;
        case ConnectionTest::kNoSocket:
            m.text =
                "The network system on this machine reported an error.  This indicates networking is not working on "
                "this machine";
            break;
        case ConnectionTest::kCannotConnect: m.text = "Failed to connect to remote host."; break;
        case ConnectionTest::kNotWritable:
            m.text = "A connection appeared to be made, but it did not come online for message exchange";
            break;
        case ConnectionTest::kNoAnswer: m.text = "An enquiry message was sent, but no response was received."; break;
        // Unlisted codes show their number, so code 9 gives "...Code = 9".
        default: {
            char text[96];
            std::snprintf(text, sizeof text, "An unknown result code was returned.  Code = %ld",
                          static_cast<long>(result));
            m.text = text;
        }
    }
    return m;
}

std::optional<ConnectionCheckMessage> CheckConnection(ServersDef& def) {
    if (!def.userName.empty()) {
        KexoLibClient reply;
        switch (AuthenticatedHttpGet(def, "/echo.bin", reply)) {
            case AuthenticatedGet::kReceived:
                // On success the echoed reply is shown as readable XML under the HTTP caption.
                return ConnectionCheckMessage{"Connection OK\n\n" + reply.ToXml(), kHttpOkCaption,
                                              ui::MessageIcon::kNone};
            case AuthenticatedGet::kFailed: {
                std::string error;
                // The error text is taken from field 20 of the reply and cut to 4000 characters.
                reply.GetText(20, 0, error, true);
                if (error.size() > kMaxErrorText) error.resize(kMaxErrorText);
                return ConnectionCheckMessage{"Error\n\n" + error, kNativeCaption, ui::MessageIcon::kStop};
            }
            case AuthenticatedGet::kUnusable: return std::nullopt;
        }
        return std::nullopt;
    }
    // A host that cannot be created is reported as a connection that cannot be tested.
    std::unique_ptr<KexoLibHost> host = KexoLibHost::CreatePrivate(def.host, def.port, "");
    if (host == nullptr) return NativeTestMessage(ConnectionTest::kNothingToTest);
    return NativeTestMessage(host->TestConnection());
}

}  // namespace net
