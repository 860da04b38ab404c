// KexoLibErrorBlock: the error details that the transport and the reply decoding fill in.
//
// On the wire an error block travels as a "KLEB" record: 110 Routine, 111 Line, 112 SqlState,
// 113 ColumnName, 114 DetailText (only when set), 115 RowsAffected, 116 LogicalError, 117 BaseError,
// 118 OsError, 119 ShmmemError and, when OsError is not 0, 120 the system's message text for it (at
// most 812 bytes). A "QEOF" answer carries such a record in its field 11.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/byte_range.h"
#include "net/kexo_field.h"

namespace net {

struct KexoLibErrorBlock {
    // Longest texts kept (the block's fixed text sizes less the terminator).
    static constexpr std::size_t kRoutineMax = 31;
    static constexpr std::size_t kLineMax = 31;
    static constexpr std::size_t kSqlStateMax = 15;
    static constexpr std::size_t kColumnNameMax = 131;
    static constexpr std::size_t kDetailTextMax = 1023;
    static constexpr std::size_t kOsErrorStrMax = 812;

    // BaseError values set by the transport.
    static constexpr std::int32_t kNoSocketHandles = 9000000;
    static constexpr std::int32_t kSocketConnectFailed = 9000001;

    std::string Routine;
    std::string Line;  // the step that failed
    std::string SqlState;
    std::string ColumnName;
    std::string DetailText;
    std::int32_t RowsAffected = 0;
    std::int32_t LogicalError = 0;
    std::int32_t BaseError = 0;
    std::int32_t OsError = 0;  // operating-system error code
    std::int32_t ShmmemError = 0;

    void Clear() { *this = KexoLibErrorBlock(); }

    // Setters that keep each text within its size.
    void SetRoutine(std::string_view s) { Routine = s.substr(0, kRoutineMax); }
    void SetLine(std::string_view s) { Line = s.substr(0, kLineMax); }
    void SetSqlState(std::string_view s) { SqlState = s.substr(0, kSqlStateMax); }
    void SetColumnName(std::string_view s) { ColumnName = s.substr(0, kColumnNameMax); }
    void SetDetailText(std::string_view s) { DetailText = s.substr(0, kDetailTextMax); }

    // The block as a "KLEB" record (header included).
    std::string ToRecord() const;

    // Reads a "KLEB" record. False, leaving the block unchanged, when the bytes are not one.
    bool FromRecord(ByteRange record);

    // Reads the error block carried in a field: a nested "KLEB" record, or a text / raw field whose
    // bytes are a "KLEB" record.
    bool FromField(const KexoField& field);

    // Reads the fields of a "KXER" answer (the bytes after its header): field 1 LogicalError, field 2
    // BaseError, field 3 OsError, each through the integer rule.
    void FromErrorReply(ByteRange fields);

    // The text shown in traces and messages: "%s(%s) %s" of Routine, Line and the LogicalError text,
    // followed by the BaseError detail.
    std::string Describe() const;
};

}  // namespace net
