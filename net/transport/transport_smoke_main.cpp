// transport_smoke PORT: drives the transport against a running reference server on 127.0.0.1 and
// prints one line per check. Built for both platforms; the Windows build runs it under Wine to show
// that Windows Sockets, WinINet and the secret protection behave as on Linux. Exit code 0 when every
// check passed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/transport/http_transport.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_list.h"
#include "platform/message_box.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "platform/sockets.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++g_failures;
}

std::vector<std::uint8_t> PinboardRequest(const std::string& name) {
    std::vector<std::uint8_t> r = {'P', 'I', 'N', 'B', 0, 0, 0, 0, 't', 19, static_cast<std::uint8_t>(name.size())};
    for (const char c : name) r.push_back(static_cast<std::uint8_t>(c));
    r[4] = static_cast<std::uint8_t>(r.size());
    return r;
}

bool IsCountAnswer(const std::vector<std::uint8_t>& r) {
    return r.size() >= 14 && r[0] == 'P' && r[1] == 'I' && r[2] == 'N' && r[3] == 'R' && r[8] == 'E' && r[9] == 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: transport_smoke PORT\n");
        return 2;
    }
    platform::StartSockets();
    auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));

    auto host = net::KexoLibHost::CreatePrivate("127.0.0.1", port, "");
    Check(host->TestConnection() == net::ConnectionTest::kAnswered, "connection test answers 0");
    net::HostReply reply;
    net::TransportError error;
    Check(host->Execute(PinboardRequest("estate.shops"), 10, nullptr, reply, error) && IsCountAnswer(reply.record),
          "native pinboard query");
    Check(host->protocol() == net::Protocol::kV3, "protocol 3 negotiated");

    std::vector<std::uint8_t> body;
    Check(net::HttpPostRecord("127.0.0.1", port, PinboardRequest("estate.shops"), body) && IsCountAnswer(body),
          "HTTP record post");

    auto closed = net::KexoLibHost::CreatePrivate("127.0.0.1", 1, "");
    Check(!closed->Execute(PinboardRequest("estate.shops"), 2, nullptr, reply, error) && error.logicalError == 1,
          "closed port reports Host Offline");

    std::string stored = platform::ProtectSecret("s3cret");
    std::string back;
    bool wasPlain = true;
    Check(platform::UnprotectSecret(stored, back, wasPlain) && back == "s3cret" && !wasPlain, "secret round trip");
    Check(platform::UnprotectSecret("plain-old", back, wasPlain) && back == "plain-old", "plain value still read");

    // The server list through the settings store: a password saved in clear by an older version is
    // read, and saved back protected where the platform protects secrets (Windows).
    using platform::Hive;
    const char* key = net::kSettingsKey;
    std::string name = net::ServerList::FirstFreeRegistryName();
    platform::RegistryWriteString(Hive::CurrentUser, key, name, "smoke-old");
    platform::RegistryWriteString(Hive::CurrentUser, key, name + ".p", "old-plain-pw");
    net::ServerList& list = net::ServerList::Instance();
    list.LoadDefinitions();
    net::ServersDef* old = list.Find("smoke-old");
    Check(old != nullptr && old->password == "old-plain-pw", "old plain password is read");
    std::string saved;
    platform::RegistryReadString(Hive::CurrentUser, key, name + ".p", saved, 2047);
    bool protects = platform::ProtectSecret("x") != "x";
    Check(protects ? saved != "old-plain-pw" : saved == "old-plain-pw",
          protects ? "old password saved back protected" : "store keeps values (owner-only file)");
    std::string reread;
    bool readWasPlain = true;
    Check(platform::UnprotectSecret(saved, reread, readWasPlain) && reread == "old-plain-pw",
          "stored password reads back");
    if (old != nullptr) list.Remove(old);
    platform::RegistryDeleteValue(Hive::CurrentUser, key, name + ".p");

    // Without a display this must not wait for anybody: the text goes to stderr.
    platform::ShowMessage("transport smoke test finished", "VTSExcel", platform::MessageIcon::Information);
    Check(true, "message shown without waiting");

    platform::StopSockets();
    return g_failures == 0 ? 0 : 1;
}
