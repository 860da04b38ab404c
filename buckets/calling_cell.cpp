#include "buckets/calling_cell.h"

#include "platform/message_box.h"
#include "xl/excel_call.h"
#include "xl/xl_api.h"

namespace buckets {
namespace {

// The first cell of a reference answer.
bool FirstCell(const xl::XLOPER& ref, int& row, int& column) {
    switch (xl::BaseType(ref.xltype)) {
        case xl::xltypeSRef:
            row = ref.val.sref.ref.rwFirst;
            column = ref.val.sref.ref.colFirst;
            return true;
        case xl::xltypeRef:
            if (ref.val.mref.lpmref == nullptr || ref.val.mref.lpmref->count == 0) return false;
            row = ref.val.mref.lpmref->reftbl[0].rwFirst;
            column = ref.val.mref.lpmref->reftbl[0].colFirst;
            return true;
        default: return false;
    }
}

}  // namespace

CellKey LookUpCallingCell() {
    CellKey cell;
    xl::XLOPER caller{};
    bool sheetKnown = false;
    if (xl::XlCall4(xl::xlfCaller, &caller, {}) == xl::xlretSuccess) {
        int row = -1, column = -1;
        if (FirstCell(caller, row, column)) {
            cell.row = row;
            cell.column = column;
        }
        // A reference names the caller's own sheet, which need not be the active one while Excel
        // recalculates across sheets.
        if (xl::BaseType(caller.xltype) == xl::xltypeRef && caller.val.mref.idSheet != 0) {
            cell.sheetId = caller.val.mref.idSheet;
            sheetKnown = true;
        }
        xl::XlCall4(xl::xlFree, nullptr, {&caller});
    }
    if (sheetKnown) return cell;
    // A reference without a sheet (xltypeSRef) is on the sheet Excel calculates now.
    xl::XLOPER sheet{};
    if (xl::XlCall4(xl::xlSheetId, &sheet, {}) == xl::xlretSuccess && xl::BaseType(sheet.xltype) == xl::xltypeRef) {
        cell.sheetId = sheet.val.mref.idSheet;
        xl::XlCall4(xl::xlFree, nullptr, {&sheet});
    } else {
        platform::ShowMessage("Active Sheet lookup failed", "RIR", platform::MessageIcon::None);
    }
    return cell;
}

}  // namespace buckets
