#include "tools/xlhost/sheet_file.h"

#include "tools/xlhost/literal.h"

namespace xlhost {
namespace {

constexpr std::size_t kMaxLine = 1 << 16;
constexpr long long kMaxArrayFormulaCells = 100000;

bool IsAddressChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$';
}

std::size_t AddressEnd(const std::string& line, std::size_t from) {
    while (from < line.size() && IsAddressChar(line[from])) ++from;
    return from;
}

}  // namespace

bool ParseSheetFile(std::istream& in, std::vector<SheetEntry>& entries, std::string& error) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        if (line.size() > kMaxLine) return fail("line too long");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line.front() == '#') continue;

        // An optional sheet name: "Sheet2!B2: ...".
        std::string sheet;
        std::size_t start = 0;
        const std::size_t bang = line.find('!');
        const std::size_t colon = line.find(':');
        if (bang != std::string::npos && (colon == std::string::npos || bang < colon)) {
            sheet = line.substr(0, bang);
            if (sheet.empty() || sheet.size() > 31 ||
                sheet.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                    std::string::npos) {
                return fail("bad sheet name '" + sheet + "'");
            }
            if (sheet == "Sheet1" || sheet == "sheet1" || sheet == "SHEET1") sheet.clear();
            start = bang + 1;
        }
        std::size_t end = AddressEnd(line, start);
        if (end >= line.size() || line[end] != ':') return fail("expected 'CELL: content'");
        std::string address = line.substr(start, end - start);
        std::size_t contentStart = end + 1;
        const std::size_t second = AddressEnd(line, end + 1);
        if (second > end + 1 && second < line.size() && line[second] == ':') {
            address = line.substr(start, second - start);
            contentStart = second + 1;
        }
        auto range = ParseRangeAddress(address);
        if (!range) return fail("bad cell address '" + address + "'");

        SheetEntry entry;
        entry.line = number;
        entry.sheet = std::move(sheet);
        entry.range = range->ToArea();
        std::string content = line.substr(contentStart);
        content.erase(0, content.find_first_not_of(" \t"));
        if (!content.empty() && content.front() == '=') {
            ParsedFormula parsed = ParseFormula(content);
            if (!parsed.ok) return fail(parsed.error);
            entry.formulaText = content;
            entry.formula = std::make_shared<const Expr>(std::move(parsed.root));
            entry.isArrayFormula = range->isRange;
            if (static_cast<long long>(entry.range.Rows()) * entry.range.Cols() > kMaxArrayFormulaCells) {
                return fail("array formula range too large");
            }
        } else {
            if (range->isRange) return fail("a range takes an array formula");
            auto constant = ParseConstant(content);
            entry.constant = constant ? *constant : Value::Text(content);
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace xlhost
