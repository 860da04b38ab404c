// Text form of the workbench registry file; the format is described in registry_store.h.
#include "platform/posix/registry_store.h"

#include <cstdlib>

namespace platform::posix {
namespace {

// Serialize writes this as the first line; Parse skips it wherever it appears and does not require
// it.
constexpr std::string_view kHeader = "VeltranaRegistry 1";

// Only A-Z are folded, so bytes 0x80 and above match only when they are identical.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view TrimKey(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

// '%' is escaped so that a literal percent can't be read back as the start of an escape; bytes
// 0x80 and above are written raw.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7f || c == '%'; }

// Tab 0x09 becomes %09, 0x7f becomes %7F and '%' becomes %25.
void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0f]);
        } else {
            out.push_back(ch);
        }
    }
}

// Accepts both hex cases although AppendEscaped writes only upper case; -1 marks a non-hex
// character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes %XX only when two hex digits follow; otherwise the '%' is copied and the scan goes on
// with the next byte. So %41 gives A, %zz stays %zz, and a trailing %4 stays %4 because i + 2 lies
// past the end.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Hive tags compare without regard to case, so hklm is accepted; any other text leaves hive unset
// and returns false.
bool ParseHive(std::string_view text, Hive& hive) {
    if (EqualsNoCase(text, "HKLM")) {
        hive = Hive::LocalMachine;
        return true;
    }
    if (EqualsNoCase(text, "HKCU")) {
        hive = Hive::CurrentUser;
        return true;
    }
    return false;
}

}  // namespace

// Splits at line feeds and drops one trailing carriage return, so CRLF files read the same; empty
// lines and header lines are skipped.
RegistryStore RegistryStore::Parse(std::string_view text) {
    RegistryStore store;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = (end == std::string_view::npos) ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line == kHeader) continue;

        std::string_view fields[4];
        std::size_t count = 0;
        // Only the first three tabs split fields; everything after the third, raw tabs included,
        // is the value.
        while (count < 3) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos) break;
            fields[count++] = line.substr(0, tab);
            line.remove_prefix(tab + 1);
        }
        // Lines with fewer than three tabs are dropped.
        if (count != 3) continue;
        fields[3] = line;

        Hive hive;
        if (!ParseHive(fields[0], hive)) continue;
        const std::string key = Unescape(fields[1]);
        const std::string name = Unescape(fields[2]);
        // A key made only of backslashes trims to empty; such entries, and entries with no name,
        // are dropped.
        if (TrimKey(key).empty() || name.empty()) continue;
        // Going through Set makes a repeated entry overwrite the earlier value while keeping the
        // earlier entry's position and spelling.
        store.Set(hive, key, name, Unescape(fields[3]));
    }
    return store;
}

// Writes the header, then one escaped line per entry in insertion order.
std::string RegistryStore::Serialize() const {
    std::string out(kHeader);
    out.push_back('\n');
    for (const RegistryEntry& e : entries_) {
        // Any hive other than LocalMachine is written as HKCU.
        out.append(e.hive == Hive::LocalMachine ? "HKLM" : "HKCU");
        out.push_back('\t');
        AppendEscaped(out, e.key);
        out.push_back('\t');
        AppendEscaped(out, e.name);
        out.push_back('\t');
        AppendEscaped(out, e.value);
        out.push_back('\n');
    }
    return out;
}

// A linear scan in which both keys are trimmed and compared without regard to ASCII case, so
// \Software\X finds an entry stored as SOFTWARE\X.
std::vector<RegistryEntry>::iterator RegistryStore::Locate(Hive hive, std::string_view key, std::string_view name) {
    key = TrimKey(key);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->hive == hive && EqualsNoCase(TrimKey(it->key), key) && EqualsNoCase(it->name, name)) return it;
    }
    return entries_.end();
}

const std::string* RegistryStore::Find(Hive hive, std::string_view key, std::string_view name) const {
    // Locate is non-const only because it returns a mutable iterator. The returned pointer can be
    // invalidated by a Set that appends or by a Remove.
    auto it = const_cast<RegistryStore*>(this)->Locate(hive, key, name);
    return it == entries_.end() ? nullptr : &it->value;
}

// A match keeps its stored key and name spelling and takes only the new value; a new entry stores
// the trimmed key.
void RegistryStore::Set(Hive hive, std::string_view key, std::string_view name, std::string_view value) {
    auto it = Locate(hive, key, name);
    if (it != entries_.end()) {
        it->value.assign(value);
        return;
    }
    entries_.push_back(RegistryEntry{hive, std::string(TrimKey(key)), std::string(name), std::string(value)});
}

// Returns false when nothing matched, leaving the store unchanged.
bool RegistryStore::Remove(Hive hive, std::string_view key, std::string_view name) {
    auto it = Locate(hive, key, name);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

// An environment variable set to the empty string counts as unset.
std::string RegistryFilePath() {
    if (const char* explicitPath = std::getenv("VELTRANA_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        return {};
    }
    return base + "/BrantwellVeltrana/registry";
}

}  // namespace platform::posix
