/*
 * Turns the command-line words into ServerOptions, stopping at the first bad one with a message in
 * `error`. Options that take a value consume the next word. The user list named by --users is read
 * and checked as soon as it is met, and --data is required only once every word has been seen.
 * CheckUser compares a password against the loaded list.
 */
#include "refserver/server_options.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace refserver {

const char* const kUsage =
    "usage: vts-server --data DIR [--port N] [--discovery-port N] [--grid-port N] [--no-discovery]\n"
    "                  [--discovery-interface ADDR]...\n"
    "                  [--users FILE] [--threads N] [--idle-timeout SECONDS] [--kit FILE | --kit-size N]\n"
    "                  [--fault SPEC]... [--fault-pinboard NAME:SPEC]...\n"
    "  SPEC: delay=MS | trickle=MS | hang | close | digit | kxer | short | http500 | http404 | wrong-table |\n"
    "        redirect | silent-probe\n";

namespace {
// The whole text must be decimal digits up to 65535, so "80x" and "70000" are rejected; "0" is
// accepted.
bool ParsePort(const std::string& text, uint16_t& port) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > 65535) return false;
    port = uint16_t(v);
    return true;
}

// A dotted IPv4 address of four decimal parts without leading zeros, not 0.0.0.0 and not a multicast or broadcast
// address: something an interface can have.
bool IsInterfaceAddress(const std::string& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    const uint32_t v = ntohl(a.s_addr);
    return v != 0 && v != 0xFFFFFFFFu && (v >> 28) != 0xE;
}
}  // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args, std::string& error) {
    ServerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the value and advances i past it, so that word is never read as
        // an option. If the value is missing, it sets the error.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--data") {
            if (!value(o.data_dir)) return std::nullopt;
        } else if (a == "--port" || a == "--discovery-port" || a == "--grid-port") {
            uint16_t& port = a == "--port" ? o.port : a == "--discovery-port" ? o.discovery_port : o.grid_port;
            if (!value(v) || !ParsePort(v, port)) {
                // When the value was missing, the lambda's error is kept instead of this one.
                if (error.empty()) error = "bad port \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--no-discovery") {
            o.discovery = false;
        } else if (a == "--discovery-interface") {
            if (!value(v)) return std::nullopt;
            if (!IsInterfaceAddress(v)) {
                error = "bad discovery interface \"" + v + "\" (a dotted IPv4 address of this machine)";
                return std::nullopt;
            }
            // A repeated interface is ignored, and the first-seen order is kept.
            if (std::find(o.discovery_interfaces.begin(), o.discovery_interfaces.end(), v) ==
                o.discovery_interfaces.end())
                o.discovery_interfaces.push_back(v);
        } else if (a == "--kit") {
            if (!value(o.kit_file)) return std::nullopt;
        } else if (a == "--kit-size") {
            if (!value(v)) return std::nullopt;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.kit_size);
            if (ec != std::errc() || end != v.data() + v.size() || o.kit_size > (size_t(64) << 20)) {
                error = "bad kit size \"" + v + "\" (at most 64 MiB)";
                return std::nullopt;
            }
        } else if (a == "--users") {
            // The file is read here, so an unreadable or malformed user list is reported as an
            // argument error.
            if (!value(o.users_file) || !LoadUsers(o.users_file, o.users, error)) return std::nullopt;
        } else if (a == "--threads") {
            if (!value(v)) return std::nullopt;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.threads);
            if (ec != std::errc() || o.threads < 1 || o.threads > 64) {
                error = "bad thread count \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--idle-timeout") {
            if (!value(v)) return std::nullopt;
            double seconds = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            if (ec != std::errc() || end != v.data() + v.size() || !(seconds >= 0.01 && seconds <= 86400)) {
                error = "bad idle time-out \"" + v + "\" (seconds, 0.01 to 86400)";
                return std::nullopt;
            }
            // Seconds are rounded to the nearest millisecond: 1.2345 becomes 1235 ms.
            o.idle_timeout = std::chrono::milliseconds(int64_t(seconds * 1000 + 0.5));
        } else if (a == "--fault") {
            if (!value(v) || !o.faults.Add(v, "", error)) return std::nullopt;
        } else if (a == "--fault-pinboard") {
            if (!value(v)) return std::nullopt;
            // The split is at the last colon, so a name may contain colons but a spec may not:
            // "a:b:delay=5" gives name "a:b" and spec "delay=5". An empty name is rejected.
            const auto colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0) {
                error = "--fault-pinboard wants NAME:SPEC";
                return std::nullopt;
            }
            if (!o.faults.Add(v.substr(colon + 1), v.substr(0, colon), error)) return std::nullopt;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (o.data_dir.empty()) {
        error = "--data DIR is required";
        return std::nullopt;
    }
    return o;
}

// Strips a trailing CR and skips blank lines and lines starting with '#'. The split is at the
// first colon, so a password may contain colons. A repeated name keeps its last password, and a
// file naming no users is an error.
bool LoadUsers(const std::string& path, std::map<std::string, std::string>& users, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read user list " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            error = "user list " + path + ": a line without \"name:password\"";
            return false;
        }
        users[line.substr(0, colon)] = line.substr(colon + 1);
    }
    if (users.empty()) {
        error = "user list " + path + " names no users";
        return false;
    }
    return true;
}

// The loop visits every byte of the given password whatever it finds, so it takes the same steps
// wherever a mismatch lies. An unknown name is compared against the password itself and then
// rejected by the final check. A length mismatch already sets diff, and the modulo keeps the index
// within expected, whose index size() holds the terminating null.
bool CheckUser(const std::map<std::string, std::string>& users, const std::string& name, const std::string& password) {
    auto it = users.find(name);
    const std::string& expected = it == users.end() ? password : it->second;
    unsigned diff = expected.size() != password.size() ? 1u : 0u;
    for (size_t i = 0; i < password.size(); ++i)
        diff |= unsigned(char(expected[i % (expected.size() + 1)] ^ password[i]));
    return it != users.end() && diff == 0;
}

}  // namespace refserver
