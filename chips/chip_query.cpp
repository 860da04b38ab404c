#include "chips/chip_query.h"

#include <memory>

#include "base/trace.h"
#include "chips/chip_definition.h"
#include "net/kexo_error_block.h"
#include "net/transport/client_execute.h"
#include "net/transport/host_spec.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "net/transport/transport_settings.h"
#include "net/wire_fields.h"

namespace chips {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Splits at the first space or tab: word before it, the rest after exactly one separator character.
bool SplitWord(std::string_view text, std::string_view& word, std::string_view& rest) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsBlank(text[i])) {
            word = text.substr(0, i);
            rest = text.substr(i + 1);
            return true;
        }
    }
    return false;
}

int Execute(net::KexoLibClient& request, net::KexoLibHost* host) {
    request.AttachHost(host);
    request.SetReceiveTimeout(net::WorksheetReceiveTimeoutSeconds());
    net::KexoLibErrorBlock error;
    const int ok = net::ExecuteClient(request, error);
    request.AttachHost(nullptr);
    return ok;
}

}  // namespace

void BuildChipQuery(net::KexoLibClient& out, std::string_view chipName, std::string_view outputField,
                    std::int32_t resultIndex, const std::vector<std::string>& inputs, bool allInputs,
                    std::string_view serverText) {
    out.Reset();
    out.BeginRecord("CHPQ");
    out.AddString(net::wire::chpq::kChipName, chipName);
    out.AddString(net::wire::chpq::kOutputField, outputField);
    out.AddInt(net::wire::chpq::kResultIndex, resultIndex);
    out.AddString(net::wire::chpq::kFirstInput, inputs.empty() ? std::string_view() : std::string_view(inputs.front()));
    if (allInputs) {
        for (std::size_t i = 1; i < inputs.size(); ++i) out.AddString(static_cast<std::uint32_t>(150 + i), inputs[i]);
    }
    if (!serverText.empty()) out.AddString(net::wire::chpq::kServer, serverText);
}

std::optional<std::string> ServerChoiceOf(std::string_view input) {
    std::size_t start = 0;
    while (start < input.size() && IsWhite(input[start])) ++start;
    std::string_view word, rest;
    if (!SplitWord(input.substr(start), word, rest) || !EqualNoCase(word, "from")) return std::nullopt;
    std::string_view second, server;
    if (!SplitWord(rest, second, server) || !EqualNoCase(second, "server")) return std::nullopt;
    return std::string(server);
}

ServerAddress SplitServerText(std::string_view serverText) {
    ServerAddress a;
    const std::size_t colon = serverText.find(':');
    a.host.assign(serverText.substr(0, colon));
    if (colon != std::string_view::npos) a.port = net::ParseServerPort(serverText.substr(colon + 1));
    return a;
}

bool SendChipQuery(net::KexoLibClient& request, std::string_view serverText) {
    if (serverText.empty()) {
        net::ServersDef* server = net::ServerList::Instance().Default();
        net::KexoLibHost* host = server != nullptr ? server->GetConnection() : nullptr;
        if (host == nullptr) {
            base::TraceWrite("Chip: no server\n");
            return false;
        }
        return Execute(request, host) != 0;
    }
    // The server text comes from a cell: it may name a host and port, never a keyword specification
    // (file, mail or grid channels).
    const ServerAddress address = SplitServerText(serverText);
    const std::string spec = address.host + ":" + std::to_string(address.port);
    const net::HostSpec parsed = net::ParseHostSpec(spec);
    if (address.host.empty() || address.host.find('(') != std::string::npos || parsed.UsesSpecialChannel() ||
        parsed.grid || parsed.entries.empty()) {
        base::TraceWritef("Chip: server refused: %.*s\n", static_cast<int>(serverText.size()), serverText.data());
        return false;
    }
    std::unique_ptr<net::KexoLibHost> host = net::KexoLibHost::CreatePrivate(spec, address.port, kChipApplicationName);
    if (!host) return false;
    const int ok = Execute(request, host.get());
    host->CloseSocket();
    return ok != 0;
}

bool ReadChipAnswer(const net::KexoLibClient& answer, base::FieldValue& value, bool& cacheable) {
    value.Clear();
    cacheable = false;
    net::KexoLibClient part;
    if (!answer.FindNested("DATS", 0, part, true)) return false;
    part.GetValue(net::wire::chpq::kResult, 0, value);
    std::int32_t flag = 0;
    if (answer.FindNested("DARC", 0, part, true) && part.GetInt(net::wire::chpq::kCacheable, 0, flag) && flag == 1) cacheable = true;
    return true;
}

}  // namespace chips
