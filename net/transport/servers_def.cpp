#include "net/transport/servers_def.h"

#include "net/transport/host_spec.h"
#include "net/transport/kexo_lib_host.h"

namespace net {

void ServersDef::SetAddress(std::string_view text) {
    address.assign(text);
    std::size_t colon = text.find(':');
    host.assign(text.substr(0, colon));
    port = colon == std::string_view::npos ? 80 : ParseServerPort(text.substr(colon + 1));
}

std::string ServersDef::HostAndPortText() const {
    return port == 80 ? host : host + ":" + std::to_string(port);
}

KexoLibHost* ServersDef::GetConnection() {
    std::lock_guard<std::mutex> g(connectionLock_);
    if (connection_ != nullptr) return connection_;
    credentials = KexoLibAuthoriseRequest{};
    credentials.identity = "";  // the add-in identifies itself by its login fields only
    if (!userName.empty()) credentials.SetUserName(userName);
    if (!password.empty()) credentials.SetPassword(password);
    connection_ = KexoLibHost::FindOrCreate(address, credentials);
    return connection_;
}

}  // namespace net
