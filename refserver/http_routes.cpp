/*
 * Maps HTTP requests to replies. Record posts go to Exchanges, pinboard queries get XML, table
 * fetches get a record, "/echo.bin" identifies the server, and other GET paths are served from
 * files. Basic authorisation is checked whenever users are configured. Each reply carries the
 * fault chosen for its pinboard or path, and the connection applies it when sending.
 */
#include "refserver/http_routes.h"

#include "refserver/wire_record.h"

namespace refserver {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // Both sides are lower-cased in ASCII, so "/kexo/B/" matches "/KEXO/b/".
    return text.size() >= prefix.size() && LowerAscii(text.substr(0, prefix.size())) == LowerAscii(prefix);
}

HttpResponse Status(int status, std::string text) {
    HttpResponse r;
    r.status = status;
    r.content_type = "text/plain";
    r.body = std::move(text);
    return r;
}

// The 401 carries a Basic challenge so that clients know to retry with credentials.
HttpResponse Unauthorised() {
    HttpResponse r = Status(401, "Authorisation required\n");
    r.extra_headers.emplace_back("WWW-Authenticate", "Basic realm=\"Veltrana Server\"");
    return r;
}

// Pinboard name and parameters of a query: "19" names the pinboard, "20" carries a parameter string, and
// "p1" … "p6" may also stand as query parameters of their own (the URL is not escaped by clients).
std::string NameAndParams(const HttpRequest& request, PinboardParams& params) {
    // The last "19" wins. Any other key is re-joined as "key=value" and parsed like part of a
    // parameter string, so "?19=shop&p1=x" gives the name "shop" with p1=x.
    std::string name;
    for (const auto& [key, value] : request.QueryPairs()) {
        if (key == "19")
            name = value;
        else if (key == "20")
            ParseParameterString(value, params);
        else
            ParseParameterString(key + "=" + value, params);
    }
    return name;
}

}  // namespace

bool HttpRoutes::Authorised(const HttpRequest& request) const {
    // With no users configured, every request passes.
    if (options_.users.empty()) return true;
    const std::string* h = request.Header("authorization");
    if (!h || !StartsWithNoCase(*h, "Basic")) return false;
    // The prefix check guarantees at least five characters, so substr(5) stays in range. The
    // credentials split at the first colon, so a password may contain colons; "dTpw" decodes to
    // "u:p".
    std::string_view token = std::string_view(*h).substr(5);
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t')) token.remove_prefix(1);
    const auto decoded = Base64Decode(token);
    if (!decoded) return false;
    const auto colon = decoded->find(':');
    if (colon == std::string::npos) return false;
    return CheckUser(options_.users, decoded->substr(0, colon), decoded->substr(colon + 1));
}

HttpResponse HttpRoutes::Route(const HttpRequest& request) {
    const std::string& path = request.path;
    // Route builds the same reply for HEAD as for GET.
    const bool get = request.method == "GET" || request.method == "HEAD";
    // Any POST under "/KEXO/b/", in any case, is handed to Exchanges.
    if (request.method == "POST" && StartsWithNoCase(path, "/KEXO/b/")) return RecordPost(request);
    if (get && LowerAscii(path) == "/kexo/b/pinb") return TableFetch(request);
    if (get && LowerAscii(path) == "/kexo/pinb") return PinboardQuery(request);
    // Unlike the routes above, "/echo.bin" must match exactly, with case.
    if (get && path == "/echo.bin") {
        if (!Authorised(request)) return Unauthorised();
        RecordWriter w("ECHO");
        w.AddString(1, "Veltrana Server");
        w.AddString(2, "vts-server");
        w.AddInt(3, 3);
        HttpResponse r;
        r.body = w.Take();
        return r;
    }
    if (get) {
        if (auto file = files_.Get(path)) {
            file->fault = options_.faults.For(path);  // a file path may carry its own fault, like a pinboard name
            return std::move(*file);
        }
    }
    // Other methods get 405. A POST outside "/KEXO/b/" falls through to 404.
    if (!get && request.method != "POST") return Status(405, "Method not allowed\n");
    return Status(404, "Not found\n");
}

HttpResponse HttpRoutes::RecordPost(const HttpRequest& request) {
    // With users configured a post needs Basic authorisation, as a native connection needs its login.
    if (!Authorised(request)) return Unauthorised();
    Answer a = exchanges_.Handle(request.body);
    HttpResponse r;
    r.body = std::move(a.bytes);
    // The fault follows the pinboard named inside the record; with no name, For returns the global
    // fault.
    r.fault = options_.faults.For(a.pinboard);
    return r;
}

HttpResponse HttpRoutes::PinboardQuery(const HttpRequest& request) {
    PinboardParams params;
    const std::string name = NameAndParams(request, params);
    HttpResponse r;
    // The fault is chosen before the authorisation check, so a 401 for this pinboard also carries
    // its fault.
    r.fault = options_.faults.For(name);
    if (!Authorised(request)) {
        HttpResponse u = Unauthorised();
        u.fault = r.fault;
        return u;
    }
    r.content_type = "text/xml";
    // An empty name is never looked up. A missing pinboard gets 404 with the XML answer for an
    // empty name.
    const auto def = name.empty() ? std::nullopt : pinboards_.Find(name);
    if (!def) {
        r.status = 404;
        r.body = XmlPinboardResponse("");
        return r;
    }
    r.body = pinboards_.AnswerXml(*def, params);
    return r;
}

HttpResponse HttpRoutes::TableFetch(const HttpRequest& request) {
    PinboardParams params;
    const std::string name = NameAndParams(request, params);
    HttpResponse r;
    r.fault = options_.faults.For(name);
    if (!Authorised(request)) {
        HttpResponse u = Unauthorised();
        u.fault = r.fault;
        return u;
    }
    const auto def = name.empty() ? std::nullopt : pinboards_.Find(name);
    // A pinboard whose local_mode is 0 has no table to fetch.
    if (!def || def->local_mode == 0) {
        r.status = 404;
        r.content_type = "text/plain";
        r.body = "No table for this pinboard\n";
        return r;
    }
    // The wrong-table fault swaps in the pinboard answer record, with row 0 and column 0, for the
    // table record.
    r.body = r.fault.kind == FaultKind::kWrongTable ? pinboards_.AnswerRecord(*def, params, 0, 0)
                                                    : pinboards_.TableRecord(*def, params);
    return r;
}

}  // namespace refserver
