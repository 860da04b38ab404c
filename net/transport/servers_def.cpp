/*
 * Keeps one server entry's login fields consistent across threads. The setters parse host and port
 * from the address under the login lock, and the readers copy the fields under that same lock.
 * GetConnection builds the entry's connection once from such a copy, under a separate connection
 * lock.
 */
#include "net/transport/servers_def.h"

#include "net/transport/host_spec.h"
#include "net/transport/kexo_lib_host.h"

namespace net {

void ServersDef::SetAddressLocked(std::string_view text) {
    const std::string copy(text);  // text may be a view of address itself
    std::size_t colon = copy.find(':');
    host.assign(copy.substr(0, colon));
    // With no colon, npos makes substr take the whole text as the host. For example, "srv:8080"
    // gives host "srv" and the port from ParseServerPort("8080").
    port = colon == std::string::npos ? kDefaultPort : ParseServerPort(std::string_view(copy).substr(colon + 1));
    address = copy;
}

void ServersDef::SetAddress(std::string_view text) {
    std::lock_guard<std::mutex> g(loginLock_);
    SetAddressLocked(text);
}

void ServersDef::SetLogin(std::string_view newAddress, std::string_view newUserName, std::string_view newPassword) {
    // Copied before locking, because the views may refer to this entry's own fields.
    const std::string user(newUserName), secret(newPassword);
    std::lock_guard<std::mutex> g(loginLock_);
    SetAddressLocked(newAddress);
    userName = user;
    password = secret;
}

ServerLogin ServersDef::Login() const {
    std::lock_guard<std::mutex> g(loginLock_);
    return ServerLogin{address, host, port, userName, password};
}

std::string ServersDef::HostAndPortText() const {
    std::lock_guard<std::mutex> g(loginLock_);
    return port == kDefaultPort ? host : host + ":" + std::to_string(port);
}

KexoLibHost* ServersDef::GetConnection() {
    std::lock_guard<std::mutex> g(connectionLock_);
    if (connection_ != nullptr) return connection_;
    // Login() takes the login lock while the connection lock is held, so the order is always
    // connection first, then login.
    const ServerLogin login = Login();
    credentials = KexoLibAuthoriseRequest{};
    credentials.identity = "";  // the add-in identifies itself by its login fields only
    if (!login.userName.empty()) credentials.SetUserName(login.userName);
    if (!login.password.empty()) credentials.SetPassword(login.password);
    connection_ = KexoLibHost::FindOrCreate(login.address, credentials);
    return connection_;
}

}  // namespace net
