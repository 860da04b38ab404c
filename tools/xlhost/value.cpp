/*
 * Builds each kind of Value through a named constructor that sets the kind and only its matching
 * field, leaving every other field at its default, and maps xlerr codes to Excel's display text.
 * ErrorName and IsKnownError cover the same eight codes, so any code IsKnownError rejects prints
 * as "#VALUE!".
 */
#include "tools/xlhost/value.h"

#include "xl/xl_api.h"

namespace xlhost {

Value Value::Missing() {
    Value v;
    v.kind = ValueKind::Missing;
    return v;
}

Value Value::Number(double n) {
    Value v;
    v.kind = ValueKind::Number;
    v.number = n;
    return v;
}

// Kept apart from Number so that a value can say it is meant as an integer, while Number holds any
// double.
Value Value::Integer(int n) {
    Value v;
    v.kind = ValueKind::Integer;
    v.integer = n;
    return v;
}

Value Value::Text(std::string utf8) {
    Value v;
    v.kind = ValueKind::Text;
    v.text = std::move(utf8);
    return v;
}

Value Value::Boolean(bool b) {
    Value v;
    v.kind = ValueKind::Boolean;
    v.boolean = b;
    return v;
}

Value Value::Error(int code) {
    Value v;
    v.kind = ValueKind::Error;
    v.error = code;
    return v;
}

// The cells go row by row, which is how Value::At indexes them (row * cols + col), and rows and
// cols are stored exactly as given.
Value Value::Array(int rows, int cols, std::vector<Value> cells) {
    Value v;
    v.kind = ValueKind::Array;
    v.rows = rows;
    v.cols = cols;
    v.cells = std::move(cells);
    return v;
}

Value Value::Reference(std::uintptr_t sheetId, std::vector<Area> areas) {
    Value v;
    v.kind = ValueKind::Reference;
    v.sheetId = sheetId;
    v.areas = std::move(areas);
    return v;
}

// Every code outside the eight listed falls to the default, which is the same text that xlerrValue
// gets.
const char* ErrorName(int code) {
    switch (code) {
        case xl::xlerrNull: return "#NULL!";
        case xl::xlerrDiv0: return "#DIV/0!";
        case xl::xlerrValue: return "#VALUE!";
        case xl::xlerrRef: return "#REF!";
        case xl::xlerrName: return "#NAME?";
        case xl::xlerrNum: return "#NUM!";
        case xl::xlerrNA: return "#N/A";
        case xl::xlerrGettingData: return "#GETTING_DATA";
        default: return "#VALUE!";
    }
}

bool IsKnownError(int code) {
    switch (code) {
        case xl::xlerrNull:
        case xl::xlerrDiv0:
        case xl::xlerrValue:
        case xl::xlerrRef:
        case xl::xlerrName:
        case xl::xlerrNum:
        case xl::xlerrNA:
        case xl::xlerrGettingData: return true;
        default: return false;
    }
}

}  // namespace xlhost
