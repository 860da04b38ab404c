/*
 * Fetches a server's catalogue text over HTTP and saves the raw body in the data folder. It then
 * rewrites the body, with blank lines and leading blanks removed, into the per-server file named
 * by CatalogueFilePath. ReadCatalogue later splits that file into map and overlay sections. A
 * refresh reports problems as a user message and calls the list's hooks, so that pinboard and map
 * data built from an older catalogue is dropped.
 */
#include "net/transport/server_catalogue.h"

#include <cstdio>
#include <fstream>
#include <string_view>

#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_list.h"
#include "platform/http_client.h"
#include "ui/dialogs.h"

namespace net {
namespace {

constexpr const char* kCatalogueAgent = "Brantwell VTSExcel,Sep 17 2018";

// Replaces path separators, colons, control characters and the first dot of each ".." with '_', so
// a host name cannot steer the file out of the folder; example: "a..b/c" becomes "a_.b_c".
std::string SafeFilePart(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool bad = c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 ||
                   (c == '.' && i + 1 < text.size() && text[i + 1] == '.');
        out.push_back(bad ? '_' : c);
    }
    return out;
}

// Copies the downloaded text into the catalogue file: leading blanks removed, empty lines skipped.
bool WriteCleanedLines(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!in || !out) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Lines holding only blanks are skipped; trailing spaces stay and only trailing CRs are
        // cut, so "  mapdef\r" is written as "mapdef".
        std::size_t start = line.find_first_not_of(" \t\r\n");
        if (start == std::string::npos) continue;
        std::size_t end = line.find_last_not_of("\r");
        out << line.substr(start, end - start + 1) << '\n';
    }
    return static_cast<bool>(out);
}

}  // namespace

std::vector<CatalogueSection> ReadCatalogue(const std::filesystem::path& file, std::size_t maxBytes) {
    std::vector<CatalogueSection> sections;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::size_t read = 0;
    CatalogueSection* open = nullptr;
    while (std::getline(in, line)) {
        // Counts each line plus its newline, so reading stops at the first line that would pass
        // maxBytes.
        read += line.size() + 1;
        if (read > maxBytes) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "mapdef" || line == "overlaydef") {
            sections.push_back({line == "mapdef" ? CatalogueSection::Kind::Map : CatalogueSection::Kind::Overlay, {}});
            // open always points at the last section and is reset right after each push_back, so
            // the vector's reallocation never leaves it stale.
            open = &sections.back();
        } else if (line == "end") {
            open = nullptr;
        } else if (open != nullptr) {
            open->lines.push_back(line);
        }
    }
    return sections;
}

std::filesystem::path CatalogueFilePath(const std::filesystem::path& folder, const ServersDef& def) {
    if (def.isLocalMachine) return folder / "brantwell-vts.txt";
    return folder / ("Srv_" + SafeFilePart(def.host) + "-" + std::to_string(def.port) + ".dat");
}

std::string RefreshCatalogue(ServersDef& def, const std::filesystem::path& folder, bool interactive) {
    // A copy of the hooks, so they can be called here without holding the list's lock.
    ServerHooks hooks = ServerList::Instance().Hooks();
    std::string message;
    std::filesystem::path raw = folder / "vtsexcel.txt";

    platform::HttpRequest request;
    request.agent = kCatalogueAgent;
    request.host = def.host;
    request.port = def.port;
    request.verb = "GET";
    request.path = "/brantwell-vts.txt";

    std::FILE* file = nullptr;
    bool createFailed = false;
    std::size_t total = 0;
    platform::HttpResponse response = platform::HttpSend(request, [&](const std::uint8_t* data, std::size_t n) {
        // The raw file is opened on the first chunk only; createFailed stops further attempts
        // after a failed open.
        if (file == nullptr && !createFailed) {
            file = std::fopen(raw.string().c_str(), "wb");
            createFailed = file == nullptr;
        }
        total += n;
        // Returns false once the running total passes KexoLibHost::kMaxReplyBytes, when there is
        // no file, or when the write comes up short.
        if (file == nullptr || total > KexoLibHost::kMaxReplyBytes) return false;
        return std::fwrite(data, 1, n, file) == n;
    });
    if (file != nullptr) std::fclose(file);

    if (!response.completed) {
        message = "\nError fetching update\n\n" + response.error;
    } else if (response.status == 404) {
        message = "URL or file not found";
    } else if (response.status < 200 || response.status > 299) {
        char text[96];
        std::snprintf(text, sizeof text, "Request to server failed with error=%ld.  Update failed", response.status);
        message = text;
        // Any other non-2xx status empties the pinboard catalogue; a 404 does not.
        if (hooks.emptyPinboardCatalogue) hooks.emptyPinboardCatalogue(def);
    } else {
        // Reached when the body produced no chunks, so no file was opened.
        if (file == nullptr && !createFailed) {
            // An empty body still replaces the local copy.
            std::FILE* f = std::fopen(raw.string().c_str(), "wb");
            createFailed = f == nullptr;
            if (f != nullptr) std::fclose(f);
        }
        if (createFailed) {
            message = "Error while trying to recreate local file vtsexcel.txt.  Update failed.";
        } else {
            WriteCleanedLines(raw, CatalogueFilePath(folder, def));
            // The hooks run only after the new catalogue file has been written.
            if (hooks.destroyMapDefinitions) hooks.destroyMapDefinitions(def);
            if (hooks.emptyPinboardCatalogue) hooks.emptyPinboardCatalogue(def);
        }
    }
    if (interactive && !message.empty()) ui::ShowMessageBox(message, "VTSExcel", ui::MessageIcon::kExclamation);
    return message;
}

}  // namespace net
