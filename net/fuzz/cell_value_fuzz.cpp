// Fuzz target: a run of cell values (the older single-value encoding), read, shown and stored.
#include <cstddef>
#include <cstdint>

#include "base/date_conversion.h"
#include "net/cell_value.h"
#include "net/kexo_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    net::ByteRange cursor(data, size);
    net::KexoLibClient record;
    record.BeginRecord("CELL");
    net::CellValue cell;
    std::uint32_t id = 0;
    while (net::ReadCellValue(cursor, cell)) {
        (void)net::FormatCellValue(cell);
        (void)cell.value.Text();
        (void)base::ValueToSerial(cell.value);
        record.AddValue(id++, cell.value);
        if (cell.type == net::CellType::End) break;
    }
    (void)record.ToXml();
    return 0;
}
