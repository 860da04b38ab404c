// vts-server: the reference reporting server for tests and the demo.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "refserver/vts_server.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is looked for before any parsing, so --help or -h prints the usage and exits 0 even
    // when other arguments are bad.
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(refserver::kUsage, stdout);
            return 0;
        }
    }
    std::string error;
    auto options = refserver::ParseServerOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "vts-server: %s\n%s", error.c_str(), refserver::kUsage);
        // Exit status 2 marks bad arguments; a server that cannot be created exits with 1 below.
        return 2;
    }

    // Block the stop signals before any worker starts, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // With SIGPIPE ignored, a write to a peer that has closed returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Copied now because the options are moved into the server on the next line.
    const std::vector<std::string> options_interfaces = options->discovery_interfaces;
    auto server = refserver::VtsServer::Create(std::move(*options), error);
    if (!server) {
        std::fprintf(stderr, "vts-server: %s\n", error.c_str());
        return 1;
    }
    server->Start();
    std::printf("listening on 127.0.0.1:%u\n", unsigned(server->port()));
    if (server->discovery_port() || server->grid_port()) {
        std::string interfaces;
        for (const auto& a : options_interfaces) interfaces += (interfaces.empty() ? "" : ", ") + a;
        std::printf("discovery on udp ports %u (announcements) and %u (grid requests), group 239.192.6.99 on %s\n",
                    unsigned(server->discovery_port()), unsigned(server->grid_port()),
                    interfaces.empty() ? "127.0.0.1" : interfaces.c_str());
    } else {
        std::printf("discovery off\n");
    }
    std::fflush(stdout);

    int signal_number = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives, then stops the server and exits
    // 0.
    sigwait(&stop_signals, &signal_number);
    server->Stop();
    return 0;
}
