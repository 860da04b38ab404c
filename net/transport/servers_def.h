// ServersDef: one configured server — the address the user typed, its description and login, and the
// per-server state other parts hang on it (its connection, pinboard and map catalogues).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "net/transport/authorise_request.h"

namespace net {

class KexoLibHost;

// What a connection to a server is made from, copied in one piece (ServersDef::Login).
struct ServerLogin {
    std::string address;
    std::string host;
    std::uint16_t port = 80;
    std::string userName;
    std::string password;
};

// Address, host, port, user name and password change only on the main thread (loading, the server dialogs),
// always through SetAddress or SetLogin, which hold the entry's login lock. The main thread reads the fields
// directly; every other thread (calculation threads, the table fetch and catalogue workers) reads them only
// through Login() or HostAndPortText(), which copy them under that lock, as the dialog may edit the entry
// while a worker uses it.
struct ServersDef {
    std::string address;       // as typed; the list's key, compared without regard to case
    std::string description;
    std::string userName;
    std::string password;      // in memory only; stored protected (see server_list.cpp)
    std::string host;          // address up to the first ":"
    std::uint16_t port = 80;   // the number after ":"; 80 when absent, not a number or below 1
    std::string registryName;  // "Server.%ld" once saved, else empty
    bool isDefault = false;
    bool isLocalMachine = false;  // the "This PC" entry
    KexoLibAuthoriseRequest credentials;
    // The chip catalogue of this server: -1 never asked, -2 request under way, 0 or more the number of
    // chips in the last answer. Read by calculation threads, set by the worker that applies the answer.
    std::atomic<int> chipCatalogueState{-1};

    // Sets the address and parses host and port from it.
    void SetAddress(std::string_view text);
    // Sets address (host and port parsed), user name and password together.
    void SetLogin(std::string_view address, std::string_view userName, std::string_view password);
    // A copy of the login fields, safe on any thread.
    ServerLogin Login() const;

    // "host" when the port is 80, else "host:port". Safe on any thread.
    std::string HostAndPortText() const;

    // The entry's connection, made on first use with the entry's credentials and then kept for the life
    // of the entry (editing the address later does not replace it).
    KexoLibHost* GetConnection();
    KexoLibHost* connection() const { return connection_; }

private:
    void SetAddressLocked(std::string_view text);

    mutable std::mutex loginLock_;
    std::mutex connectionLock_;
    KexoLibHost* connection_ = nullptr;
};

}  // namespace net
