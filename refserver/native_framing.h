// How the server cuts what a client sends into requests: the first bytes tell the native protocol from HTTP,
// and native requests are records framed by their own length header. Pure functions of the bytes received so far,
// so the connection code and the fuzz target share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace refserver {

inline constexpr uint32_t kMaxNativeRecord = 64u * 1024 * 1024;

enum class Opening {
    kNeedMore,  // fewer bytes than the decision needs
    kProbe,     // "KEX?": answered "KEXC"; the client may greet on the same connection afterwards
    kNative,    // "KEXO", or "KEXC" with the 32-bit value 1: native records follow
    kHttp,      // anything else: an HTTP request (the bytes stay for the HTTP reader)
};

// Looks at the start of `pending`; `consumed` is how many bytes the opening takes (0 for HTTP).
Opening ReadOpening(std::string_view pending, size_t& consumed);

enum class Frame {
    kNeedMore,  // the header or the record is not complete yet
    kRecord,    // `length` bytes at the start are one record
    kInvalid,   // the header cannot start a record (length below 8 or above kMaxNativeRecord): drop the connection
};

// The framing of the next native record in `pending`; `length` is the record's stated length once the header is in.
Frame NextFrame(std::string_view pending, uint32_t& length);

}  // namespace refserver
