// The host's own form of an Excel value: what cells hold, what formulas evaluate to and what crosses
// the C API once converted (xloper_convert.h). Text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xlhost/cell_ref.h"

namespace xlhost {

enum class ValueKind { Nil, Missing, Number, Integer, Text, Boolean, Error, Array, Reference };

struct Value {
    ValueKind kind = ValueKind::Nil;
    double number = 0;      // Number
    int integer = 0;        // Integer (a coercion to xltypeInt)
    bool boolean = false;   // Boolean
    int error = 0;          // Error: one of the xlerr codes
    std::string text;       // Text
    int rows = 0;           // Array: rows x cols cells, row by row
    int cols = 0;
    std::vector<Value> cells;
    std::uintptr_t sheetId = 0;  // Reference
    std::vector<Area> areas;

    static Value Nil() { return {}; }
    static Value Missing();
    static Value Number(double n);
    static Value Integer(int n);
    static Value Text(std::string utf8);
    static Value Boolean(bool b);
    static Value Error(int code);
    static Value Array(int rows, int cols, std::vector<Value> cells);
    static Value Reference(std::uintptr_t sheetId, std::vector<Area> areas);

    bool Is(ValueKind k) const { return kind == k; }
    const Value& At(int row, int col) const { return cells[static_cast<std::size_t>(row) * cols + col]; }
};

// Excel's display text of an error code ("#N/A"); unknown codes show as "#VALUE!".
const char* ErrorName(int code);
// True for the codes Excel knows.
bool IsKnownError(int code);

}  // namespace xlhost
