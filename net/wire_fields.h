// Field ids of the records the add-in and a server exchange, by exchange. The add-in and the reference
// server both use these names, so a field cannot mean one thing to the sender and another to the reader.
// Ids are those the servers have always used; several exchanges reuse small numbers for other meanings.
#pragma once

#include <cstdint>

namespace net::wire {

// "PINB" pinboard query for the service "ppin3", and its answer.
namespace pinb {
inline constexpr std::uint32_t kValue = 3;            // answer: the pinboard's value
inline constexpr std::uint32_t kName = 19;            // the pinboard name
inline constexpr std::uint32_t kParameters = 20;      // "P1,P2,..." parameter string
inline constexpr std::uint32_t kLocalProcessing = 60; // answer: the local processing mode (0: none)
inline constexpr std::uint32_t kAddressPart1 = 70;    // address queries: P1
inline constexpr std::uint32_t kAddressPart2 = 71;    // address queries: P2; answer: the demographic text
inline constexpr std::uint32_t kAddressPart3 = 66;    // address queries: P3
inline constexpr std::uint32_t kRow = 30;             // 1-based row of a multi-valued pinboard
inline constexpr std::uint32_t kColumn = 31;          // 1-based column
inline constexpr std::uint32_t kOptions = 32;         // request options (1: the usual query)
}  // namespace pinb

// "DMET" catalogue and metadata requests and their answers.
namespace dmet {
inline constexpr std::uint32_t kCataloguePattern = 17;  // "%": every pinboard
inline constexpr std::uint32_t kMetadataName = 102;     // the data set asked for
inline constexpr std::uint32_t kDisplayName = 71;       // answer: the data set's display name
inline constexpr std::uint32_t kBucketName = 1010;      // answer: the bucket that holds the rows
}  // namespace dmet

// "BUCK" bucket request.
namespace buck {
inline constexpr std::uint32_t kName = 3;       // the bucket name
inline constexpr std::uint32_t kCondition = 9;  // one condition each, repeated
}  // namespace buck

// "CHPQ" chip query and its answer; "DMRD" chip definitions use the same first fields.
namespace chpq {
inline constexpr std::uint32_t kChipName = 110;
inline constexpr std::uint32_t kOutputField = 111;
inline constexpr std::uint32_t kResultIndex = 112;
inline constexpr std::uint32_t kFirstInput = 150;  // inputs follow at 151, 152, ...
inline constexpr std::uint32_t kServer = 200;      // "host:port" the request is meant for
inline constexpr std::uint32_t kResult = 1;        // answer: field of the "DATS" sub-record
inline constexpr std::uint32_t kCacheable = 110;   // answer: field of the "DARC" sub-record, 1 allows caching
}  // namespace chpq

// "KXER" error reply.
namespace kxer {
inline constexpr std::uint32_t kLogicalError = 1;
inline constexpr std::uint32_t kBaseError = 2;
inline constexpr std::uint32_t kOsError = 3;
}  // namespace kxer

}  // namespace net::wire
