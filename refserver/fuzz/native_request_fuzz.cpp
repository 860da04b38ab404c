// Fuzz target: any bytes as what a client sends on a connection of the server, read the way a connection reads
// them: the opening that tells the native protocol from HTTP (probes answered and passed over), then native
// records cut by their length header, each login read for its user name and password, and every other record
// answered by the server's request handler against the bundled sample database.
//
// Checks beyond "no crash": the opening and the framing never take more bytes than there are; a record is at
// least its header and exactly its stated length; every answer is a whole number of records, each length field
// agreeing with the bytes that follow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "refserver/database.h"
#include "refserver/exchanges.h"
#include "refserver/native_framing.h"
#include "refserver/pinboards.h"
#include "refserver/wire_record.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The sample database, made once in a folder of its own and removed at exit.
struct Server {
    Server() {
        char tmpl[] = "/tmp/vts-fuzz-XXXXXX";
        Check(mkdtemp(tmpl) != nullptr);
        dir = tmpl;
        std::string error;
        db = refserver::Database::Open(dir.string(), error);
        Check(db != nullptr);
        pinboards = std::make_unique<refserver::Pinboards>(*db);
        exchanges = std::make_unique<refserver::Exchanges>(*db, *pinboards);
    }
    ~Server() {
        exchanges.reset();
        pinboards.reset();
        db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path dir;
    std::unique_ptr<refserver::Database> db;
    std::unique_ptr<refserver::Pinboards> pinboards;
    std::unique_ptr<refserver::Exchanges> exchanges;
};

void CheckAnswer(std::string_view bytes) {
    Check(!bytes.empty());
    while (!bytes.empty()) {
        Check(bytes.size() >= 8);
        const uint32_t length = refserver::ReadLe32(bytes.data() + 4);
        Check(length >= 8 && length <= bytes.size());
        bytes.remove_prefix(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    std::string_view pending(reinterpret_cast<const char*>(data), size);

    refserver::Opening opening;
    size_t consumed = 0;
    while ((opening = refserver::ReadOpening(pending, consumed)) == refserver::Opening::kProbe) {
        Check(consumed == 4);
        pending.remove_prefix(consumed);
    }
    Check(consumed <= pending.size());
    if (opening != refserver::Opening::kNative) {
        Check(consumed == 0);
        return 0;
    }
    pending.remove_prefix(consumed);

    for (;;) {
        uint32_t length = 0;
        const refserver::Frame frame = refserver::NextFrame(pending, length);
        if (frame != refserver::Frame::kRecord) {
            Check(frame == refserver::Frame::kInvalid || pending.size() < 8 || pending.size() < length);
            return 0;
        }
        Check(length >= 8 && length <= pending.size() && length <= refserver::kMaxNativeRecord);
        const std::string_view record = pending.substr(0, length);
        pending.remove_prefix(length);
        if (record.substr(0, 4) == "LGIN") {
            const refserver::RecordReader login(record);
            (void)login.Text(2);
            (void)login.Text(3);
            continue;
        }
        CheckAnswer(server.exchanges->Handle(record).bytes);
    }
}
