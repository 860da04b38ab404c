// The exported chip procedures: Chip (asynchronous, thread-safe), ChipCache, ChipArray, ChipAnd, ChipOr,
// the unregistered BWLVT_Chip and the DebugChip entry point. The add-in core compiles this file (the module
// keeps every procedure of the core); the work itself lives in the chips library.
//
// The old-style functions run on Excel's main thread only and return values held in storage they own
// (Excel copies them), reused by every call.
#include <memory>
#include <string_view>

#include "chips/chip.h"
#include "chips/chip_array.h"
#include "chips/chip_exports.h"
#include "chips/debug_chip.h"
#include "net/transport/request_deadline.h"
#include "xl/boundary.h"
#include "xl/value_pool.h"

namespace {

std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// What a function returns after an uncalculated input: Excel discards it and calls again later.
xl::XLOPER* UncalculatedAnswer(chips::LegacyValue& result) {
    result.SetError(xl::xlerrNA);
    return &result.value;
}

// Captures the inputs in order and stops at the first one Excel answers as not calculated yet.
void SetInputs(chips::Chip& chip, xl::XLOPER* const (&inputs)[4]) {
    for (int i = 0; i < 4 && !chip.uncalculated(); ++i) chip.SetInput(i, inputs[i]);
}

xl::XLOPER* LegacyChip(chips::LegacyValue& result, const char* chipName, const char* outputField, int resultIndex,
                       xl::XLOPER* const (&inputs)[4]) {
    const net::WorksheetCallDeadline deadline;  // every request of this call ends by it
    chips::Chip chip;
    chip.SetName(View(chipName));
    SetInputs(chip, inputs);
    if (chip.uncalculated()) return UncalculatedAnswer(result);
    chip.Prepare();
    chip.GetResult(result, View(outputField), resultIndex);
    return &result.value;
}

}  // namespace

XLL_EXPORT void XLL_CALL BWLVT_ChipNew(const char* chipName, const char* outputField, int* resultIndex,
                                       xl::XLOPER12* input1, xl::XLOPER12* input2, xl::XLOPER12* input3,
                                       xl::XLOPER12* input4, xl::XLOPER12* asyncHandle) {
    xl::GuardedAsync("BWLVT_ChipNew", asyncHandle, [&](xl::AsyncCall& call) {
        const net::WorksheetCallDeadline deadline;  // every request of this call ends by it
        chips::ChipCallCount().fetch_add(1);
        // The record (and its text) stays the add-in's: it goes back to the pool once Excel has copied it.
        xl::PooledResult result;
        // An absent or empty chip name completes with #VALUE! at once.
        result->xltype = xl::xltypeErr;
        result->val.err = xl::xlerrValue;
        if (chipName != nullptr && chipName[0] != '\0') {
            chips::Chip chip;
            chip.SetName(chipName);
            xl::XLOPER12* const inputs[4] = {input1, input2, input3, input4};
            // After an uncalculated input Excel takes nothing but xlFree from this call: no further
            // coercion, no request, no completion. Excel calls again once the input cells are calculated.
            for (int i = 0; i < 4 && !chip.uncalculated(); ++i) chip.SetInput12(i, inputs[i]);
            if (chip.uncalculated()) {
                call.Defer();
                return;
            }
            chip.Prepare();
            chip.GetResultAsync(result.get(), View(outputField), resultIndex != nullptr ? *resultIndex : 0);
        }
        call.Complete(result.get());
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Chip(const char* chipName, const char* outputField, int* resultIndex,
                                           xl::XLOPER* input1, xl::XLOPER* input2, xl::XLOPER* input3,
                                           xl::XLOPER* input4) {
    return xl::GuardedResult("BWLVT_Chip", [&] {
        static chips::LegacyValue result;
        return LegacyChip(result, chipName, outputField, resultIndex != nullptr ? *resultIndex : 0,
                          {input1, input2, input3, input4});
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipStatic(const char* chipName, const char* outputField, const char*,
                                                 xl::XLOPER* input1, xl::XLOPER* input2, xl::XLOPER* input3,
                                                 xl::XLOPER* input4) {
    return xl::GuardedResult("BWLVT_ChipStatic", [&] {
        static chips::LegacyValue result;
        return LegacyChip(result, chipName, outputField, 1, {input1, input2, input3, input4});
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipArray(const char* chipName, const char* outputFields, xl::XLOPER* input1,
                                                xl::XLOPER* input2, xl::XLOPER* input3, xl::XLOPER* input4) {
    return xl::GuardedResult("BWLVT_ChipArray", [&] {
        const net::WorksheetCallDeadline deadline;  // every request of this call ends by it
        static std::unique_ptr<chips::ChipArrayArea> area = std::make_unique<chips::ChipArrayArea>();
        static chips::LegacyValue uncalculated;
        chips::Chip chip;
        chip.SetName(View(chipName));
        SetInputs(chip, {input1, input2, input3, input4});
        if (chip.uncalculated()) return UncalculatedAnswer(uncalculated);  // no xlfCaller afterwards
        chip.Prepare();
        int rows = 1, columns = 1;
        chips::CallerSize(rows, columns);
        return chips::ChipArrayBuilder::Build(chip, View(outputFields), rows, columns, *area);
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipAnd(const char*, const char*, int*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*,
                                              xl::XLOPER*) {
    return xl::GuardedResult("BWLVT_ChipAnd", [] {
        static chips::LegacyValue result;
        result.SetText("debugand");
        return &result.value;
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipOr(const char*, const char*, int*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*,
                                             xl::XLOPER*) {
    return xl::GuardedResult("BWLVT_ChipOr", [] {
        static chips::LegacyValue result;
        result.SetText("");
        return &result.value;
    });
}

// Runs the chip "products" with the inputs "depid" and "6" and discards the answer.
XLL_EXPORT int XLL_CALL DebugChip() {
    return xl::GuardedCommand("DebugChip", [] {
        chips::Chip chip;
        chip.SetName("products");
        chip.AddInput(0, "depid", 2);
        chip.AddInput(1, "6", 2);
        chip.Prepare();
        chips::LegacyValue discarded;
        chip.GetResult(discarded, {}, 0);
        return 1;
    });
}
