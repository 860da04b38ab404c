/*
 * Picks one element from a delimited text list for the worksheet function BWL_StringElement.
 * PickListElement does the splitting on plain strings. The export coerces the Excel argument,
 * calls PickListElement on the text, and answers the element or the caller's blank value in a
 * pooled result record, with #VALUE! for anything that is not text.
 */
#include "pinboard/string_element.h"

#include <algorithm>

#include "pinboard/pinboard_exports.h"
#include "xl/boundary.h"
#include "xl/excel_call.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"

namespace pinboard {

std::optional<std::string> PickListElement(std::string_view list, std::int64_t index, std::string_view delimiter) {
    // Counting from the end is counting from the start of the reversed text.
    std::string text(list);
    // For a negative index the text is reversed, counted forward, and the element is reversed
    // back. Example: "a,bc,d" with -2 reverses to "d,cb,a", takes "cb" and returns "bc".
    const bool reversed = index < 0;
    if (reversed) {
        std::reverse(text.begin(), text.end());
        index = -index;
    }
    // The comma always separates; the delimiter argument adds only its first character.
    std::string delimiters = ",";
    if (!delimiter.empty()) delimiters.push_back(delimiter.front());

    std::string_view rest(text);
    // An index of 0 never enters the loop. A trailing delimiter empties rest and ends the loop, so
    // "a,b," has two elements. An empty element between two delimiters still counts: "a,,b" at
    // index 2 gives "".
    while (index > 0 && !rest.empty()) {
        const std::size_t end = rest.find_first_of(delimiters);
        const std::string_view element = rest.substr(0, end);
        if (index == 1) {
            std::string result(element);
            if (reversed) std::reverse(result.begin(), result.end());
            return result;
        }
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        --index;
    }
    return std::nullopt;
}

}  // namespace pinboard

using namespace xl;
using pinboard::PickListElement;

// The list is coerced to its value; anything but text (a number, an empty cell, an error) answers #VALUE!.
// Every other case answers text, even for elements that look like numbers.
XLL_EXPORT xl::XLOPER12* XLL_CALL BWL_StringElement(xl::XLOPER12* listOfValues, int elementIndex,
                                                    const char* delimiter, const char* blankValue, const char*) {
    return GuardedResult12("BWL_StringElement", [&]() -> xl::XLOPER12* {
        PooledResult result;
        // Starts as #VALUE!, the answer for every early return.
        result->val.err = xl::xlerrValue;
        result->xltype = xl::xltypeErr | xl::xlbitDLLFree;
        if (!listOfValues) return result.release();

        xl::XLOPER12 coerced{};
        if (XlCall12(xl::xlCoerce, &coerced, {listOfValues}) != xl::xlretSuccess) return result.release();
        const bool isText = xl::BaseType(coerced.xltype) == xl::xltypeStr;
        const std::string list = isText ? TextFromValue12(&coerced) : std::string();
        // The coerced value is freed right after its text is copied, before the type check can
        // return.
        XlCall12(xl::xlFree, nullptr, {&coerced});
        if (!isText) return result.release();

        const std::optional<std::string> element =
            PickListElement(list, elementIndex, delimiter ? std::string_view(delimiter) : std::string_view());
        // When there is no element, blankValue is used, or the empty text when blankValue is null.
        const std::string& text = element ? *element : std::string(blankValue ? blankValue : "");
        // The text is clipped to 32767 characters, the most an Excel string can hold.
        SetResultText12(result.get(), text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 32767)));
        // Re-applied so the record keeps its free bit whatever type SetResultText12 wrote.
        result->xltype |= xl::xlbitDLLFree;
        return result.release();
    });
}
