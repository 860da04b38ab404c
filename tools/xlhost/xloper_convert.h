// Conversions between the host's values and the C API's value records. Everything read from a record
// is checked: null pointers, lengths, counts and reference bounds never lead outside the record's own
// memory, and whatever cannot be understood becomes an error value.
#pragma once

#include "tools/xlhost/value.h"
#include "tools/xlhost/xl_arena.h"
#include "xl/xl_api.h"

namespace xlhost {

// References with sheet id 0 are the current sheet and travel as xltypeSRef; others as xltypeRef.
void ToXloper12(const Value& value, xl::XLOPER12& out, XlArena& arena);
// Old-style records carry at most 255 bytes of text, 65,536 rows, 256 columns and short integers;
// what does not fit becomes the nearest thing that does (texts cut, integers as numbers, references #REF!).
void ToXloper(const Value& value, xl::XLOPER& out, XlArena& arena);

Value FromXloper12(const xl::XLOPER12& oper);
Value FromXloper(const xl::XLOPER& oper);

// The pointer that owns a record's storage (its text, array or reference list), or nullptr.
const void* StoragePointer(const xl::XLOPER12& oper);
const void* StoragePointer(const xl::XLOPER& oper);

// Bounds for what the host accepts from an add-in.
constexpr std::size_t kMaxArrayCells = std::size_t{1} << 22;
constexpr int kMaxReferenceAreas = 1024;

}  // namespace xlhost
