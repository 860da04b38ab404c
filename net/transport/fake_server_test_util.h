// A tiny loopback TCP server for the transport tests: each accepted connection runs a script on its own
// thread. Header-only, used by the *_test.cpp files of this folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace net::testing {

class Peer {
public:
    explicit Peer(platform::SocketHandle s, const std::atomic<bool>* serverStopping = nullptr)
        : s_(s), stopping_(serverStopping) {}
    // Reads exactly n bytes within 5 s; returns what arrived (shorter on close or time-out).
    std::string Read(std::size_t n) {
        std::string out;
        while (out.size() < n) {
            if (platform::WaitReadable(s_, 5000) != platform::WaitResult::Ready) break;
            char buf[4096];
            long got = platform::SocketRecv(s_, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0) break;
            out.append(buf, static_cast<std::size_t>(got));
        }
        return out;
    }
    // Reads one record (8-byte header, then the rest of its length).
    std::string ReadRecord() {
        std::string h = Read(8);
        if (h.size() < 8) return h;
        std::uint32_t len = static_cast<std::uint8_t>(h[4]) | static_cast<std::uint8_t>(h[5]) << 8 |
                            static_cast<std::uint8_t>(h[6]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(h[7])) << 24;
        return len > 8 && len < (1u << 24) ? h + Read(len - 8) : h;
    }
    void Write(const std::string& bytes) { platform::SocketSend(s_, bytes.data(), bytes.size()); }
    // Writes the bytes one at a time with `gap` between them (a server that trickles its answer). Stops
    // early, returning false, once the client has gone.
    bool Trickle(const std::string& bytes, std::chrono::milliseconds gap) {
        for (char c : bytes) {
            if (platform::SocketSend(s_, &c, 1) != 1) return false;
            std::this_thread::sleep_for(gap);
        }
        return true;
    }
    // Reads nothing until `limit` passes or the server stops (a server that stops reading).
    void StayDeaf(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end && !(stopping_ != nullptr && stopping_->load())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Waits until the client closes (or 5 s pass).
    void Drain() {
        char buf[256];
        while (platform::WaitReadable(s_, 5000) == platform::WaitResult::Ready && platform::SocketRecv(s_, buf, sizeof buf) > 0) {}
    }

private:
    platform::SocketHandle s_;
    const std::atomic<bool>* stopping_;
};

// A record: four type characters, a little-endian length, then the given field bytes.
inline std::string Record(const std::string& type, const std::string& fields = {}) {
    std::uint32_t len = static_cast<std::uint32_t>(8 + fields.size());
    std::string r = type.substr(0, 4);
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(len >> (8 * i)));
    return r + fields;
}

// An "E" field with a one-byte id.
inline std::string IntField(std::uint8_t id, std::int32_t v) {
    std::string f = {'E', static_cast<char>(id)};
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return f;
}

class FakeServer {
public:
    using Script = std::function<void(Peer&)>;

    explicit FakeServer(Script script) : script_(std::move(script)) {
        listener_ = platform::TcpListen(platform::LoopbackAddress(), 0, port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeServer() {
        stop_ = true;
        // Wake the accept with one connection of our own.
        platform::SocketHandle s = platform::TcpSocket();
        platform::TcpConnect(s, platform::LoopbackAddress(), port_, 1000);
        platform::SocketClose(s);
        thread_.join();
        for (auto& t : peers_) t.join();
        platform::SocketClose(listener_);
    }
    std::uint16_t port() const { return port_; }
    int connections() const { return connections_.load(); }

private:
    void Run() {
        while (!stop_) {
            platform::SocketHandle s = platform::TcpAccept(listener_);
            if (s == platform::kInvalidSocket) break;
            if (stop_) {
                platform::SocketClose(s);
                break;
            }
            ++connections_;
            peers_.emplace_back([this, s] {
                Peer p(s, &stop_);
                script_(p);
                platform::SocketClose(s);
            });
        }
    }

    Script script_;
    platform::SocketHandle listener_ = platform::kInvalidSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::vector<std::thread> peers_;
};

// A port on which nothing listens (bound, then closed).
inline std::uint16_t ClosedPort() {
    std::uint16_t port = 0;
    platform::SocketHandle s = platform::TcpListen(platform::LoopbackAddress(), 0, port);
    platform::SocketClose(s);
    return port;
}

}  // namespace net::testing
