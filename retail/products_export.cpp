// BWLVT_Products: a product's details through the chip "products" in its old-style form. Over a bucket the
// first two inputs, the text "pid" and the value, select the rows whose field pid equals the value.
#include <string_view>

#include "chips/chip.h"
#include "retail/retail_exports.h"
#include "xl/boundary.h"

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Products(xl::XLOPER* value, const char* outputField, int* resultIndex,
                                               xl::XLOPER* input3, xl::XLOPER* input4, xl::XLOPER*, xl::XLOPER*) {
    return xl::GuardedResult("BWLVT_Products", [&] {
        static chips::LegacyValue result;
        chips::Chip chip;
        chip.SetName("products");
        chip.AddInput(0, "pid", 2);
        chip.SetInput(1, value);
        chip.SetInput(2, input3);
        chip.SetInput(3, input4);
        chip.Prepare();
        chip.GetResult(result, outputField ? std::string_view(outputField) : std::string_view(),
                       resultIndex ? *resultIndex : 0);
        return &result.value;
    });
}
