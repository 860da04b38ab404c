// Answers request records, whichever way they arrived (native connection, HTTP post or a grid datagram):
// pinboards, catalogues and metadata, buckets, chips, named look-ups and named points.
#pragma once

#include <string>
#include <string_view>

#include "refserver/buckets.h"
#include "refserver/chips.h"
#include "refserver/database.h"
#include "refserver/pinboards.h"

namespace refserver {

struct Answer {
    std::string bytes;     // the reply record(s)
    std::string pinboard;  // the pinboard the request named, for per-pinboard faults; empty otherwise
};

class Exchanges {
public:
    Exchanges(Database& db, Pinboards& pinboards) : db_(db), pinboards_(pinboards), chips_(db), buckets_(db) {}

    Answer Handle(std::string_view request);

private:
    Answer Pinboard(const class RecordReader& request);
    std::string Metadata(const class RecordReader& request);

    Database& db_;
    Pinboards& pinboards_;
    Chips chips_;
    Buckets buckets_;
};

// The error reply: "KXER" with field 1 LogicalError, field 2 BaseError, field 3 OsError.
std::string KxerRecord(int logical_error, int base_error, int os_error);

// LogicalError sent to a connection whose login was refused (clients show it as "LogicalError=%ld").
inline constexpr int kLoginRefused = 6;

}  // namespace refserver
