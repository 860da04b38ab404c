// Command line and user list of vts-server.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "refserver/fault_modes.h"

namespace refserver {

struct ServerOptions {
    std::string data_dir;
    uint16_t port = 8080;            // native protocol and HTTP on one port; 0 picks a free one
    uint16_t discovery_port = 8310;  // UDP discovery: announcements; 0 picks a free port
    uint16_t grid_port = 8209;       // UDP grid requests ("QRYR" answered "QRPL"); 0 picks a free port
    bool discovery = true;           // --no-discovery: no UDP sockets at all
    // --discovery-interface ADDR (repeatable): the local IPv4 addresses (dotted) whose interfaces discovery joins the
    // group on and sends to it through. Empty: the loopback interface only (127.0.0.1), hop limit 1; given: hop
    // limit 5.
    std::vector<std::string> discovery_interfaces;
    std::string kit_file;  // served as the update kit; empty: a generated kit of kit_size bytes
    size_t kit_size = 1200001;
    std::string users_file;
    std::map<std::string, std::string> users;  // user name -> password; empty: no login required
    FaultPlan faults;
    int threads = 4;
    // --idle-timeout SECONDS: a connection is closed when a whole request has not arrived this long after it was
    // opened or last answered, and when an answer cannot be written to it within this time.
    std::chrono::milliseconds idle_timeout{60000};
};

// Parses the arguments (without the program name). On failure returns nullopt and sets `error`.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args, std::string& error);

// Reads a user list: one "name:password" per line; empty lines and lines starting with "#" are skipped.
bool LoadUsers(const std::string& path, std::map<std::string, std::string>& users, std::string& error);

// True when the name is known and the password matches (compared without early exit).
bool CheckUser(const std::map<std::string, std::string>& users, const std::string& name, const std::string& password);

extern const char* const kUsage;

}  // namespace refserver
