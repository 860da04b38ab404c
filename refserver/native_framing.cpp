/*
 * Classifies the first bytes of a connection and measures each native record. Both functions
 * return kNeedMore whenever the bytes received so far are too few to decide.
 */
#include "refserver/native_framing.h"

#include "refserver/wire_record.h"

namespace refserver {

Opening ReadOpening(std::string_view pending, size_t& consumed) {
    consumed = 0;
    if (pending.size() < 4) return Opening::kNeedMore;
    const std::string_view first = pending.substr(0, 4);
    if (first == "KEX?") {
        consumed = 4;
        return Opening::kProbe;
    }
    if (first == "KEXO") {
        consumed = 4;
        return Opening::kNative;
    }
    if (first == "KEXC") {  // protocol 3 greeting: "KEXC" and the 32-bit value 1 (the value is not checked)
        if (pending.size() < 8) return Opening::kNeedMore;
        consumed = 8;
        return Opening::kNative;
    }
    return Opening::kHttp;
}

Frame NextFrame(std::string_view pending, uint32_t& length) {
    length = 0;
    if (pending.size() < 8) return Frame::kNeedMore;
    length = ReadLe32(pending.data() + 4);
    // The length counts the whole record, its 8-byte header included. For example, a header
    // stating 20 with 12 bytes pending waits for 8 more.
    if (length < 8 || length > kMaxNativeRecord) return Frame::kInvalid;
    return pending.size() < length ? Frame::kNeedMore : Frame::kRecord;
}

}  // namespace refserver
