// Starts the reference server (vts-server) on 127.0.0.1 with a free port for end-to-end tests, and
// stops it again. Linux only, like the server. Header-only, used by the *_test.cpp files here.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace net::testing {

class RefServer {
public:
    // Extra arguments such as {"--fault", "hang"}.
    explicit RefServer(const std::vector<std::string>& extra = {}) {
#ifdef VTS_SERVER_BINARY
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("h4-refserver-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> args = {"vts-server", "--data", dir_.string(), "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Ends with the test process, even one that dies without running this destructor (a sanitizer
            // stopping it at its first report): an orphaned server would hold the test's output open.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(VTS_SERVER_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char ch;
        while (::read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        out_ = out[0];
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.compare(0, prefix.size(), prefix) == 0) port_ = static_cast<std::uint16_t>(std::atoi(line.c_str() + prefix.size()));
#endif
    }
    ~RefServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    RefServer(const RefServer&) = delete;
    RefServer& operator=(const RefServer&) = delete;

    static bool Available() {
#ifdef VTS_SERVER_BINARY
        return std::filesystem::exists(VTS_SERVER_BINARY);
#else
        return false;
#endif
    }
    std::uint16_t port() const { return port_; }

    // The next line the server printed after its first ("" when it printed no more), e.g. its discovery ports.
    std::string ReadLine() {
        std::string line;
        char ch;
        while (out_ >= 0 && ::read(out_, &ch, 1) == 1 && ch != '\n') line += ch;
        return line;
    }

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace net::testing
