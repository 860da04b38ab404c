// The server: one TCP port on 127.0.0.1 answering the native protocol and HTTP, told apart by the first bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "refserver/server_options.h"

namespace refserver {

class VtsServer {
public:
    // Opens (or creates) the database in options.data_dir and binds the listening port.
    static std::unique_ptr<VtsServer> Create(ServerOptions options, std::string& error);
    ~VtsServer();
    VtsServer(const VtsServer&) = delete;
    VtsServer& operator=(const VtsServer&) = delete;

    uint16_t port() const;
    uint16_t discovery_port() const;  // UDP; 0 when discovery is off or its port could not be bound
    uint16_t grid_port() const;       // UDP; likewise
    void Start();                     // serves on options.threads worker threads until Stop
    void Stop();                      // closes every connection and joins the workers

    struct Impl;

private:
    explicit VtsServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace refserver
