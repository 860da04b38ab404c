// The "Pinboard" worksheet function (exported as FuncPinboard): asynchronous, thread-safe, completed
// exactly once before it returns. Answers from the pinboard's local table, the HTTP query when the default
// server has a user name, or the native "PINB" query on the calling thread's own connection.
//
// Error values: an empty name gives #VALUE!; no server, no connection, a failed request, an answer with no
// usable value, an "address.demographic" call without P2 and any unexpected failure give #N/A; an answer
// of type "QERR" (or without a type) gives #NAME?.
#pragma once

#include <atomic>
#include <cstdint>

#include "pinboard/pinboard_args.h"
#include "xl/xl_api.h"

namespace pinboard {

// "pinboard.callcount": every call.
std::atomic<std::int64_t>& PinboardCallCount();

// The whole call, with the arguments already turned into views. Fills result (a pooled record whose type
// is error with xlbitDLLFree and its code set) with the answer. Never throws.
void AnswerPinboard(const PinboardArgs& args, xl::XLOPER12* result);

}  // namespace pinboard
