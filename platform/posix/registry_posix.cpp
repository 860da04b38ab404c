// The Linux workbench registry: one text file holding both hives (format in registry_store.h).
// Readers take the file as it is; writers serialise through an flock on "<file>.lock" and replace the
// file atomically (write "<file>.tmp.<pid>", then rename), so a reader never sees half a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/posix/registry_store.h"
#include "platform/registry.h"

namespace platform {
namespace {

// A larger file is not a registry we wrote; only its first part is read.
constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string ReadFileBytes(const std::string& path) {
    std::string out;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return out;
    char buffer[8192];
    while (out.size() < kMaxFileBytes) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    if (out.size() > kMaxFileBytes) out.resize(kMaxFileBytes);
    return out;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

posix::RegistryStore LoadStore(const std::string& path) { return posix::RegistryStore::Parse(ReadFileBytes(path)); }

// Runs change(store) under the writers' lock and saves the result when change returns true.
template <typename Change>
bool ModifyStore(Change&& change) {
    const std::string path = posix::RegistryFilePath();
    if (path.empty()) return false;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    Fd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0) return false;
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }

    posix::RegistryStore store = LoadStore(path);
    bool ok = true;
    if (change(store)) {
        const std::string temp = path + ".tmp." + std::to_string(::getpid());
        {
            Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            ok = out.get() >= 0 && WriteAll(out.get(), store.Serialize()) && ::fsync(out.get()) == 0;
        }
        if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) ::unlink(temp.c_str());
    }
    ::flock(lock.get(), LOCK_UN);
    return ok;
}

}  // namespace

bool RegistryReadString(Hive hive, std::string_view key, std::string_view name, std::string& out,
                        std::size_t maxBytes) {
    const std::string path = posix::RegistryFilePath();
    if (path.empty()) return false;
    const posix::RegistryStore store = LoadStore(path);
    const std::string* value = store.Find(hive, key, name);
    if (!value) return false;
    // Like a registry text value, the text ends at its first NUL.
    std::string_view text(*value);
    text = text.substr(0, text.find('\0'));
    out.assign(text.substr(0, maxBytes));
    return true;
}

bool RegistryWriteString(Hive hive, std::string_view key, std::string_view name, std::string_view value) {
    if (name.empty() || key.empty()) return false;
    return ModifyStore([&](posix::RegistryStore& store) {
        store.Set(hive, key, name, value);
        return true;
    });
}

bool RegistryDeleteValue(Hive hive, std::string_view key, std::string_view name) {
    return ModifyStore([&](posix::RegistryStore& store) { return store.Remove(hive, key, name); });
}

bool RegistryReadNumber(Hive hive, std::string_view key, std::string_view name, std::uint32_t& out) {
    std::string text;
    if (!RegistryReadString(hive, key, name, text, 32) || text.empty()) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool RegistryWriteNumber(Hive hive, std::string_view key, std::string_view name, std::uint32_t value) {
    return RegistryWriteString(hive, key, name, std::to_string(value));
}

bool RegistryKeyExists(Hive, std::string_view key) { return !key.empty(); }

bool RegistryCreateKey(Hive, std::string_view key) { return !key.empty(); }

}  // namespace platform
