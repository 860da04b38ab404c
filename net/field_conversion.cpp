/*
 * Converts a KexoField to int32, int64 or double by its type letter. The 64-bit and double paths
 * handle the types that would lose range or precision as 32-bit values, and fall back to
 * FieldToInt32 for the rest. Doubles are clamped before conversion, so out-of-range values
 * saturate. Typed "j" fields count as numeric only for subtype 4 with at least 4 bytes, or subtype
 * 8 or 40 with at least 8.
 */
#include "net/field_conversion.h"

#include <cmath>

#include "base/number_text.h"
#include "net/packed_decimal.h"

namespace net {

namespace {

std::int64_t TruncateToInt64(double d) {
    if (std::isnan(d)) return 0;
    // 9.2233720368547758e18 is 2^63 as a double. Casting a double at or beyond that range is
    // undefined, so it saturates here. NaN is handled first because every comparison with NaN is
    // false.
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

std::int32_t TruncateToInt32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    // Values inside the range truncate toward zero, so -3.9 gives -3.
    return static_cast<std::int32_t>(d);
}

bool IsNumericTyped(const KexoField& f) {
    return (f.subtype == 4 && f.length >= 4) || ((f.subtype == 8 || f.subtype == 40) && f.length >= 8);
}

double TypedNumber(const KexoField& f) {
    // Subtype 4 is read as a 32-bit signed integer and 8 as a 64-bit integer. Callers reach this
    // only after IsNumericTyped, so the last line serves subtype 40.
    if (f.subtype == 4) return LoadI32(f.data);
    if (f.subtype == 8) return static_cast<double>(static_cast<std::int64_t>(LoadU64(f.data)));
    return LoadDouble(f.data);
}

}  // namespace

std::int32_t FieldToInt32(const KexoField& f) {
    switch (f.type) {
        case 'E':
        case 'I':
        case '.':
            // For "I" this takes only the low 4 bytes of the 64-bit value.
            return LoadI32(f.data);
        case 'B':
            return f.data[0];
        case 'i':
            return TruncateToInt32(LoadDouble(f.data));
        case 's':
            return base::ParseLeadingInt32(f.text());
        case '#':
            return TruncateToInt32(PackedDecimalValue(f.data, f.length));
        case 'j':
            if (!IsNumericTyped(f)) return 0;
            // Subtype 8 also yields just its low 32 bits here, not a saturated value.
            if (f.subtype == 4 || f.subtype == 8) return LoadI32(f.data);
            return TruncateToInt32(LoadDouble(f.data));
        case '!': {
            // Walks the inner fields in order. The first "B", "E" or "I" wins at once, even if a
            // text field came before it; the first text field is only a fallback.
            FieldWalker walker(f.bytes());
            KexoField inner;
            KexoField firstText;
            bool haveText = false;
            while (walker.Next(inner)) {
                if (inner.type == 'B' || inner.type == 'E' || inner.type == 'I') return FieldToInt32(inner);
                if (inner.type == 's' && !haveText) {
                    firstText = inner;
                    haveText = true;
                }
            }
            return haveText ? FieldToInt32(firstText) : 0;
        }
        default:
            return 0;
    }
}

std::int64_t FieldToInt64(const KexoField& f) {
    // "I" is kept whole here, while FieldToInt32 takes only its low word.
    if (f.type == 'I') return static_cast<std::int64_t>(LoadU64(f.data));
    if (f.type == 'j' && f.subtype == 8 && f.length >= 8) return static_cast<std::int64_t>(LoadU64(f.data));
    if (f.type == 'j' && f.subtype == 40 && f.length >= 8) return TruncateToInt64(LoadDouble(f.data));
    if (f.type == 'i') return TruncateToInt64(LoadDouble(f.data));
    if (f.type == '#') return TruncateToInt64(PackedDecimalValue(f.data, f.length));
    return FieldToInt32(f);
}

double FieldToDouble(const KexoField& f) {
    switch (f.type) {
        case '#':
            return PackedDecimalValue(f.data, f.length);
        case 'i':
            return LoadDouble(f.data);
        case 'I':
            return static_cast<double>(static_cast<std::int64_t>(LoadU64(f.data)));
        case 's':
            return base::ParseLeadingDouble(f.text());
        case 'j':
            return IsNumericTyped(f) ? TypedNumber(f) : 0.0;
        default:
            // Types without a double rule, such as "B", "E" and ".", go through FieldToInt32 and
            // are widened.
            return FieldToInt32(f);
    }
}

}  // namespace net
