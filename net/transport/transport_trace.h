// Where the transport writes its trace lines. The add-in points this at its trace file when it starts;
// until then (and in programs that install none) lines are dropped. Texts carry their own line ends.
#pragma once

#include <string_view>

namespace net {

using TraceSink = void (*)(std::string_view text);

void SetTransportTraceSink(TraceSink sink);
void TransportTrace(std::string_view text);

}  // namespace net
