// "PinboardOld" (exported as FuncPinboardOld): the synchronous, old-style form of "Pinboard". Always asks
// a server natively, serialised by one lock, and answers one static value that Excel copies. Every failure
// gives the empty text, except a query error ("QERR", or an answer without a type), which gives #NAME?.
#pragma once

#include "pinboard/pinboard_args.h"
#include "xl/xl_api.h"

namespace pinboard {

// The whole call under the lock; returns the static result.
xl::XLOPER* AnswerPinboardOld(const PinboardArgs& args);

}  // namespace pinboard
