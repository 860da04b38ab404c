/*
 * Turns a named map point into two outputs: a "place=x,y,name" line appended to the map's
 * definition file, and a "DATI" record sent over a private KexoLibHost connection to the local
 * named-points service. ShareNamedMapPoint drives both steps: the file line whenever a path is
 * given, the send only for public sharing with a service. It ignores both results, so a failed
 * file write does not stop the send.
 */
#include "maps/geo/named_map_point.h"

#include <cstdio>
#include <memory>

#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/client_execute.h"
#include "net/transport/kexo_lib_host.h"

namespace geo {

std::string NamedPlaceLine(int32_t x, int32_t y, std::string_view name) {
    std::string line = "place=" + std::to_string(x) + "," + std::to_string(y) + ",";
    // Only CR and LF are dropped, so each call adds exactly one line; for example
    // "Depot\r\nname=Evil" becomes "Depotname=Evil", while commas stay in the name.
    for (char c : name) {
        if (c != '\r' && c != '\n') line.push_back(c);
    }
    line.push_back('\n');
    return line;
}

bool AppendNamedPlaceLine(const std::string& definitionFile, int32_t x, int32_t y, std::string_view name) {
    // The unique_ptr closes the file on every return. Mode "ab" creates a missing file and always
    // writes at its end.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(definitionFile.c_str(), "ab"), &std::fclose);
    if (!file) return false;
    const std::string line = NamedPlaceLine(x, y, name);
    // True only when every byte of the line was handed to fwrite's stream.
    return std::fwrite(line.data(), 1, line.size(), file.get()) == line.size();
}

void BuildNamedPointRecord(net::KexoLibClient& client, std::string_view name, int32_t x, int32_t y) {
    client.Reset();
    client.BeginRecord("DATI");
    client.AddString(10, std::string_view("vt.map.namedpoints"));
    client.AddString(100, name);
    client.AddInt(101, x);
    client.AddInt(102, y);
    client.AddInt(103, 1);
}

bool LocalNamedPointsService::Send(std::string_view name, int32_t x, int32_t y) {
    // Each send opens its own host and releases it on return. The client holds only the raw
    // pointer, so the host must outlive ExecuteClient, which it does here.
    std::unique_ptr<net::KexoLibHost> host = net::KexoLibHost::CreatePrivate(kHost, port_, kClientName);
    if (!host) return false;
    net::KexoLibClient client;
    BuildNamedPointRecord(client, name, x, y);
    client.AttachHost(host.get());
    client.SetReceiveTimeout(5);
    net::KexoLibErrorBlock error;
    // Any nonzero result counts as sent; the error block is not read.
    return net::ExecuteClient(client, error) != 0;
}

void ShareNamedMapPoint(const std::string& definitionFile, std::string_view name, int32_t x, int32_t y,
                        PointSharing sharing, NamedPointsService* service) {
    if (!definitionFile.empty()) AppendNamedPlaceLine(definitionFile, x, y, name);
    if (sharing == PointSharing::Public && service) service->Send(name, x, y);
}

}  // namespace geo
