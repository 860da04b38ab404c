#include "refserver/vts_server.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <future>
#include <thread>
#include <vector>

#include "refserver/connection.h"
#include "refserver/database.h"
#include "refserver/discovery.h"
#include "refserver/exchanges.h"
#include "refserver/http_routes.h"
#include "refserver/native_framing.h"
#include "refserver/net_io.h"
#include "refserver/pinboards.h"
#include "refserver/wire_record.h"

namespace refserver {

using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;
namespace http = boost::beast::http;

namespace {

constexpr const char kNotEnabledText[] = "4042 Host is not a Veltrana server\r\n";
constexpr int kFaultLogicalError = 2;  // the error the "kxer" fault sends
// How long the accept loop waits when the process or the system has no descriptor left for a new connection.
constexpr std::chrono::milliseconds kAcceptBackOff{100};

bool OutOfDescriptors(const error_code& ec) {
    return ec == asio::error::no_descriptors ||                                 // EMFILE
           ec == boost::system::errc::too_many_files_open_in_system ||          // ENFILE
           ec == asio::error::no_buffer_space || ec == asio::error::no_memory;  // ENOBUFS, ENOMEM
}

// The status that answers a request the HTTP parser refused; 0 when the connection just ends (the peer closed or
// went quiet, or the socket failed).
int StatusForParseError(const error_code& ec) {
    if (ec == http::error::header_limit) return 431;
    if (ec == http::error::body_limit) return 413;
    if (ec.category() != http::make_error_code(http::error::bad_method).category()) return 0;
    if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == http::error::short_read)
        return 0;
    return 400;
}

HttpResponse PlainStatus(int status) {
    HttpResponse r;
    r.status = status;
    r.content_type = "text/plain";
    r.body = ReasonPhrase(status) + "\n";
    return r;
}

}  // namespace

struct VtsServer::Impl {
    ServerOptions options;
    std::unique_ptr<Database> db;
    std::unique_ptr<Pinboards> pinboards;
    std::unique_ptr<Exchanges> exchanges;
    std::unique_ptr<HttpRoutes> routes;
    asio::io_context io;
    // The listening socket lives on its own strand: the accept loop and the close at Stop never run at once.
    asio::strand<asio::io_context::executor_type> accept_strand = asio::make_strand(io);
    tcp::acceptor acceptor{accept_strand};
    uint16_t port = 0;
    std::unique_ptr<Discovery> discovery;  // after io: closed before it
    std::vector<std::thread> threads;

    awaitable<void> Accept();
    awaitable<void> Session(tcp::socket socket);
    awaitable<void> Native(Connection& c);
    awaitable<bool> SendNative(Connection& c, std::string bytes, const Fault& fault);
    awaitable<void> Http(Connection& c);
    awaitable<bool> SendHttp(Connection& c, bool head_only, HttpResponse r, bool keep_alive);
    bool LoginAccepted(std::string_view login) const;
};

awaitable<void> VtsServer::Impl::Accept() {
    asio::steady_timer back_off(accept_strand);
    for (;;) {
        error_code ec;
        // Each connection gets a strand of its own: its reads, writes and deadline timer never run at once.
        tcp::socket socket =
            co_await acceptor.async_accept(asio::make_strand(io), asio::redirect_error(use_awaitable, ec));
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            if (OutOfDescriptors(ec)) {
                // The pending connection stays in the backlog; trying again at once would only spin.
                back_off.expires_after(kAcceptBackOff);
                co_await back_off.async_wait(asio::redirect_error(use_awaitable, ec));
            }
            continue;
        }
        auto executor = socket.get_executor();
        asio::co_spawn(executor, Session(std::move(socket)), asio::detached);
    }
}

awaitable<void> VtsServer::Impl::Session(tcp::socket socket) {
    Connection c(std::move(socket), options.idle_timeout);
    for (;;) {
        c.StartRequestDeadline();
        size_t consumed = 0;
        Opening opening;
        while ((opening = ReadOpening(c.pending(), consumed)) == Opening::kNeedMore) {
            const bool more = co_await c.ReadMore();
            if (!more) co_return;
        }
        c.Take(consumed);
        switch (opening) {
            case Opening::kProbe: {
                // The probe: "KEXC" tells the client this server speaks protocol 3.
                if (options.faults.silent_probe()) {
                    co_await c.DrainUntilClosed();
                    co_return;
                }
                // Only a whole-server trickle reaches the probe's answer; a delay does not.
                const bool sent = co_await c.Write("KEXC", options.faults.For("").trickle_ms);
                if (!sent) co_return;
                continue;  // clients normally close now; one that stays may greet on the same connection
            }
            case Opening::kNative: co_await Native(c); co_return;
            default: co_await Http(c); co_return;
        }
    }
}

bool VtsServer::Impl::LoginAccepted(std::string_view login) const {
    if (options.users.empty()) return true;
    RecordReader rec(login);
    const auto user = rec.Text(2);
    const auto password = rec.Text(3);
    return user && CheckUser(options.users, *user, password.value_or(""));
}

awaitable<void> VtsServer::Impl::Native(Connection& c) {
    bool logged_in = options.users.empty();
    for (;;) {
        uint32_t length = 0;
        Frame frame;
        while ((frame = NextFrame(c.pending(), length)) == Frame::kNeedMore) {
            const bool more = co_await c.ReadMore();
            if (!more) co_return;
        }
        if (frame == Frame::kInvalid) co_return;  // not a record: drop the connection
        const std::string record = c.Take(length);
        if (record.compare(0, 4, "LGIN") == 0) {  // the login is never answered
            logged_in = LoginAccepted(record);
            continue;
        }
        Answer a;
        Fault fault;
        if (!logged_in) {
            a.bytes = KxerRecord(kLoginRefused, 0, 0);
        } else {
            a = exchanges->Handle(record);
            fault = options.faults.For(a.pinboard);
        }
        const bool sent = co_await SendNative(c, std::move(a.bytes), fault);
        if (!sent) co_return;
        c.StartRequestDeadline();
    }
}

awaitable<bool> VtsServer::Impl::SendNative(Connection& c, std::string bytes, const Fault& fault) {
    if (fault.delay_ms > 0) co_await c.Sleep(std::chrono::milliseconds(fault.delay_ms));
    const int trickle = fault.trickle_ms;
    switch (fault.kind) {
        case FaultKind::kHang: co_await c.DrainUntilClosed(); co_return false;
        case FaultKind::kCloseMidReply:
            co_await c.Write(std::string_view(bytes).substr(0, bytes.size() / 2), trickle);
            c.Close();
            co_return false;
        case FaultKind::kDigitHeader:
            co_await c.Write(kNotEnabledText, trickle);
            c.Close();
            co_return false;
        case FaultKind::kKxer: {
            const bool sent = co_await c.Write(KxerRecord(kFaultLogicalError, 0, 0), trickle);
            co_return sent;
        }
        case FaultKind::kShortBody: {
            const uint32_t claimed = uint32_t(bytes.size()) + 100;
            for (int i = 0; i < 4; ++i) bytes[4 + i] = char((claimed >> (8 * i)) & 0xFF);
            co_await c.Write(bytes, trickle);
            c.Close();
            co_return false;
        }
        default: {
            const bool sent = co_await c.Write(bytes, trickle);
            co_return sent;
        }
    }
}

awaitable<void> VtsServer::Impl::Http(Connection& c) {
    // The bytes that told HTTP from the native protocol are still in the connection's buffer: the parser reads
    // them first, then whatever follows on the socket.
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(uint32_t(kMaxHttpHead));
        parser.body_limit(uint64_t(kMaxHttpBody));
        error_code ec;
        co_await http::async_read(c.stream(), c.buffer(), parser, asio::redirect_error(use_awaitable, ec));
        if (ec) {
            const int status = StatusForParseError(ec);
            if (status == 0) {
                c.Close();
                co_return;
            }
            co_await SendHttp(c, false, PlainStatus(status), false);
            co_await c.CloseUnread();
            co_return;
        }
        std::optional<HttpRequest> req = ToHttpRequest(parser.release());
        if (!req) {
            co_await SendHttp(c, false, PlainStatus(400), false);
            co_await c.CloseUnread();
            co_return;
        }
        const bool keep_alive = req->KeepAlive();
        const bool head_only = req->method == "HEAD";
        HttpResponse response = routes->Route(*req);
        const bool sent = co_await SendHttp(c, head_only, std::move(response), keep_alive);
        if (!sent) co_return;
        if (!keep_alive) {
            c.Close();
            co_return;
        }
        c.StartRequestDeadline();
    }
}

awaitable<bool> VtsServer::Impl::SendHttp(Connection& c, bool head_only, HttpResponse r, bool keep_alive) {
    Fault fault = r.fault;
    // A whole-server redirect reaches every answer, those that name no pinboard or file (404, 400) included.
    if (fault.kind == FaultKind::kNone && options.faults.For("").kind == FaultKind::kRedirect)
        fault.kind = FaultKind::kRedirect;
    if (fault.delay_ms > 0) co_await c.Sleep(std::chrono::milliseconds(fault.delay_ms));
    // The faults that replace an answer's body reach records and the pinboard query's XML answer.
    const bool answer_body = r.content_type == "application/octet-stream" || r.content_type == "text/xml";
    switch (fault.kind) {
        case FaultKind::kHang: co_await c.DrainUntilClosed(); co_return false;
        case FaultKind::kHttp500:
            r.status = 500;
            r.content_type = "text/plain";
            r.body = "Internal Server Error\n";
            break;
        case FaultKind::kHttp404:
            r.status = 404;
            r.content_type = "text/plain";
            r.body = "Not found\n";
            break;
        case FaultKind::kKxer:
            if (answer_body) r.body = KxerRecord(kFaultLogicalError, 0, 0);
            break;
        case FaultKind::kDigitHeader:
            if (answer_body) r.body = kNotEnabledText;
            break;
        case FaultKind::kRedirect:
            r.status = 302;
            r.content_type = "text/plain";
            r.body.clear();
            r.extra_headers = {{"Location", "http://127.0.0.1:" + std::to_string(port) + "/elsewhere"}};
            break;
        default: break;
    }
    const int trickle = fault.trickle_ms;
    if (fault.kind == FaultKind::kCloseMidReply) {
        co_await c.Write(ResponseHead(r, r.body.size(), true) + r.body.substr(0, r.body.size() / 2), trickle);
        c.Close();
        co_return false;
    }
    if (fault.kind == FaultKind::kShortBody) {
        co_await c.Write(ResponseHead(r, r.body.size() + 100, true) + r.body, trickle);
        c.Close();
        co_return false;
    }
    std::string out = ResponseHead(r, r.body.size(), keep_alive);
    if (!head_only) out += r.body;
    const bool sent = co_await c.Write(out, trickle);
    co_return sent;
}

VtsServer::VtsServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VtsServer::~VtsServer() { Stop(); }

std::unique_ptr<VtsServer> VtsServer::Create(ServerOptions options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    if (impl->options.discovery && !CheckDiscoveryInterfaces(impl->options, LocalIpv4Addresses(), error))
        return nullptr;
    impl->db = Database::Open(impl->options.data_dir, error);
    if (!impl->db) return nullptr;
    impl->pinboards = std::make_unique<Pinboards>(*impl->db);
    impl->exchanges = std::make_unique<Exchanges>(*impl->db, *impl->pinboards);
    impl->routes = std::make_unique<HttpRoutes>(impl->options, *impl->exchanges, *impl->pinboards, *impl->db);
    error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), impl->options.port);
    impl->acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) impl->acceptor.bind(endpoint, ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) impl->port = impl->acceptor.local_endpoint(ec).port();
    if (ec) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(impl->options.port) + ": " + ec.message();
        return nullptr;
    }
    return std::unique_ptr<VtsServer>(new VtsServer(std::move(impl)));
}

uint16_t VtsServer::port() const { return impl_->port; }

uint16_t VtsServer::discovery_port() const { return impl_->discovery ? impl_->discovery->discovery_port() : 0; }
uint16_t VtsServer::grid_port() const { return impl_->discovery ? impl_->discovery->grid_port() : 0; }

void VtsServer::Start() {
    asio::co_spawn(impl_->accept_strand, impl_->Accept(), asio::detached);
    if (impl_->options.discovery) {
        impl_->discovery = std::make_unique<Discovery>(impl_->io, impl_->options, *impl_->exchanges);
        impl_->discovery->Start(port());
    }
    for (int i = 0; i < impl_->options.threads; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

void VtsServer::Stop() {
    if (!impl_) return;
    if (!impl_->threads.empty()) {
        // The listening socket is closed on its strand, where the accept loop runs, while the workers still run:
        // the pending accept ends with "aborted" and the loop returns.
        std::promise<void> closed;
        asio::post(impl_->accept_strand, [this, &closed] {
            error_code ignored;
            impl_->acceptor.close(ignored);
            closed.set_value();
        });
        closed.get_future().wait_for(std::chrono::seconds(10));
    }
    impl_->io.stop();
    for (auto& t : impl_->threads)
        if (t.joinable()) t.join();
    impl_->threads.clear();
    // With no worker left, nothing else can touch these sockets any more.
    error_code ec;
    impl_->acceptor.close(ec);
    if (impl_->discovery) impl_->discovery->Stop();
}

}  // namespace refserver
