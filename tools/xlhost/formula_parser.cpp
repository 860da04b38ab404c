// Recursive-descent parser for the host's formula language. Depth and length are bounded so that any
// input text ends in a result or an error.
#include <cctype>

#include "tools/xlhost/formula.h"
#include "tools/xlhost/literal.h"
#include "tools/xlhost/text_codec.h"

namespace xlhost {
namespace {

// Depth grows with each call argument, parenthesis, sign and array item. Past this depth the parse
// fails instead of recursing further, so stack use is bounded whatever the input.
constexpr int kMaxDepth = 64;
// The limit is checked after an argument is added, so 255 arguments pass and the 256th fails.
constexpr std::size_t kMaxArgs = 255;

// Only the first error is kept. After a failure, methods still return partial Exprs, and Run
// decides from error_ alone.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    ParsedFormula Run() {
        ParsedFormula result;
        SkipSpaces();
        // Spaces and tabs before the "=" are allowed.
        if (!Eat('=')) return Fail("a formula starts with '='");
        result.root = ParseExpr(0);
        SkipSpaces();
        // Trailing text is checked only when parsing succeeded, so the earliest error wins. The
        // position reported is one-based.
        if (error_.empty() && pos_ != text_.size()) Fail("unexpected text at position " + std::to_string(pos_ + 1));
        if (!error_.empty()) {
            result.error = error_;
            return result;
        }
        result.ok = true;
        return result;
    }

private:
    // The returned result is used only by Run. Elsewhere the call just records the message.
    ParsedFormula Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        ParsedFormula result;
        result.error = error_;
        return result;
    }

    void SkipSpaces() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }

    bool Eat(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    // Bytes from 0x80 up count as name characters, so UTF-8 names, GET.BAR and $B$2 are each read
    // as one word.
    static bool IsNameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    }

    Expr ParseExpr(int depth) {
        Expr expr;
        if (depth > kMaxDepth) {
            Fail("formula nested too deeply");
            return expr;
        }
        SkipSpaces();
        const char c = Peek();
        // A '+' is dropped. A '-' on a number literal folds into the constant, so "-1.5" becomes
        // -1.5; any other operand is wrapped in Negate. "--2" folds twice into 2.
        if (c == '-' || c == '+') {
            ++pos_;
            Expr operand = ParseExpr(depth + 1);
            if (c == '+') return operand;
            if (operand.kind == Expr::Kind::Constant && operand.constant.kind == ValueKind::Number) {
                operand.constant.number = -operand.constant.number;
                return operand;
            }
            expr.kind = Expr::Kind::Negate;
            expr.args.push_back(std::move(operand));
            return expr;
        }
        if (c == '"') return ParseText();
        if (c == '{') return ParseArray(depth);
        if (c == '#') return ParseError();
        // Parentheses only group and leave no node behind, so "(1)" renders as "1".
        if (c == '(') {
            ++pos_;
            expr = ParseExpr(depth + 1);
            SkipSpaces();
            if (!Eat(')')) Fail("missing ')'");
            return expr;
        }
        // A leading '.' starts a number, so ".5" becomes 0.5.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return ParseNumber();
        if (IsNameChar(c)) return ParseNameOrReference(depth);
        Fail(c == '\0' ? std::string("formula ends early") : std::string("unexpected '").append(1, c).append("'"));
        return expr;
    }

    Expr ParseNumber() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) ++pos_;
        // The exponent is taken only when a digit follows. In "1E", the 'E' stays unread and later
        // fails as unexpected text.
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            std::size_t p = pos_ + 1;
            if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) ++p;
            if (p < text_.size() && std::isdigit(static_cast<unsigned char>(text_[p]))) {
                pos_ = p;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            }
        }
        Expr expr;
        auto number = ParseNumberText(text_.substr(start, pos_ - start));
        if (!number) {
            Fail("bad number '" + std::string(text_.substr(start, pos_ - start)) + "'");
            return expr;
        }
        expr.kind = Expr::Kind::Constant;
        expr.constant = Value::Number(*number);
        return expr;
    }

    Expr ParseText() {
        Expr expr;
        ++pos_;  // opening quote
        std::string out;
        for (;;) {
            if (pos_ >= text_.size()) {
                Fail("unterminated text");
                return expr;
            }
            const char c = text_[pos_++];
            // A doubled quote inside text stands for one quote: "x""y" yields x"y.
            if (c == '"') {
                if (Eat('"')) {
                    out += '"';
                    continue;
                }
                break;
            }
            out += c;
        }
        expr.kind = Expr::Kind::Constant;
        expr.constant = Value::Text(std::move(out));
        return expr;
    }

    Expr ParseError() {
        Expr expr;
        static constexpr const char* kNames[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA"};
        for (const char* name : kNames) {
            const std::string_view n(name);
            // Matching ignores case, so "#div/0!" is accepted. Any name outside this list fails.
            if (text_.size() - pos_ >= n.size() && EqualsIgnoreCase(text_.substr(pos_, n.size()), n)) {
                pos_ += n.size();
                expr.kind = Expr::Kind::Constant;
                // The dereference relies on ParseErrorLiteral accepting every name in kNames.
                expr.constant = Value::Error(*ParseErrorLiteral(n));
                return expr;
            }
        }
        Fail("unknown error value");
        return expr;
    }

    // {1,2;3,4}: constants only, every row the same length.
    Expr ParseArray(int depth) {
        Expr expr;
        ++pos_;
        std::vector<Value> cells;
        // The first row sets cols, and every later row must match it. In {1,2;3} the second row
        // has col 1 against cols 2, so it fails.
        int rows = 1, cols = 0, col = 0;
        for (;;) {
            Expr item = ParseExpr(depth + 1);
            if (!error_.empty()) return expr;
            // Items go through ParseExpr, so "-4" folds to a constant and is allowed, while "-A1"
            // is a Negate and is rejected.
            if (item.kind != Expr::Kind::Constant || item.constant.kind == ValueKind::Array) {
                Fail("an array holds constants only");
                return expr;
            }
            cells.push_back(std::move(item.constant));
            ++col;
            SkipSpaces();
            if (Eat(',')) continue;
            // The '}' is only peeked here, so the row length is checked before the brace is
            // consumed. Neither {} nor {1,} can pass, because ParseExpr rejects a bare '}'.
            if (Eat(';') || Peek() == '}') {
                if (cols == 0) cols = col;
                if (col != cols) {
                    Fail("array rows differ in length");
                    return expr;
                }
                col = 0;
                if (Eat('}')) break;
                ++rows;
                continue;
            }
            Fail("bad array constant");
            return expr;
        }
        expr.kind = Expr::Kind::Constant;
        expr.constant = Value::Array(rows, cols, std::move(cells));
        return expr;
    }

    Expr ParseNameOrReference(int depth) {
        Expr expr;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
        std::string_view word = text_.substr(start, pos_ - start);
        const std::size_t afterWord = pos_;
        SkipSpaces();
        // A word followed by '(' is a call even if it looks like a cell, and spaces before the
        // parenthesis are allowed.
        if (Peek() == '(') {
            ++pos_;
            expr.kind = Expr::Kind::Call;
            expr.name = std::string(word);
            return ParseArguments(std::move(expr), depth);
        }
        // Rewinding hands back the spaces skipped after the word.
        pos_ = afterWord;
        // Tries "A1:C3" as a single range. If the joined text is not a range, the parser rewinds
        // to the colon, and the ':' later fails as unexpected.
        if (Peek() == ':') {
            const std::size_t save = pos_;
            ++pos_;
            while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
            if (auto range = ParseRangeAddress(text_.substr(start, pos_ - start))) {
                expr.kind = Expr::Kind::Reference;
                expr.range = *range;
                return expr;
            }
            pos_ = save;
        }
        // Only what ParseRangeAddress accepts becomes a reference. An out-of-range word such as
        // XFE1 falls through to #NAME?.
        if (auto range = ParseRangeAddress(word)) {
            expr.kind = Expr::Kind::Reference;
            expr.range = *range;
            return expr;
        }
        expr.kind = Expr::Kind::Constant;
        // TRUE and FALSE are recognised without regard to case.
        if (EqualsIgnoreCase(word, "TRUE")) {
            expr.constant = Value::Boolean(true);
        } else if (EqualsIgnoreCase(word, "FALSE")) {
            expr.constant = Value::Boolean(false);
        } else {
            expr.constant = Value::Error(29);  // an undefined name: #NAME?
        }
        return expr;
    }

    Expr ParseArguments(Expr call, int depth) {
        SkipSpaces();
        // "F()" has no arguments, unlike "F(,)", which has two omitted ones.
        if (Eat(')')) return call;
        for (;;) {
            SkipSpaces();
            if (Peek() == ',' || Peek() == ')') {
                // A default Expr is Omitted, so "F(,1,)" gets three arguments: omitted, 1,
                // omitted.
                call.args.emplace_back();  // omitted
            } else {
                call.args.push_back(ParseExpr(depth + 1));
                if (!error_.empty()) return call;
            }
            if (call.args.size() > kMaxArgs) {
                Fail("too many arguments");
                return call;
            }
            SkipSpaces();
            if (Eat(',')) continue;
            if (Eat(')')) return call;
            Fail("expected ',' or ')' in the arguments of " + call.name);
            return call;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

// An omitted argument renders as nothing. A negation is written without parentheses. References
// are written relative to (fromRow, fromCol) through R1C1Name.
void Render(const Expr& expr, int fromRow, int fromCol, std::string& out) {
    switch (expr.kind) {
        case Expr::Kind::Omitted: return;
        case Expr::Kind::Constant: out += FormatLiteral(expr.constant); return;
        case Expr::Kind::Negate:
            out += '-';
            Render(expr.args.front(), fromRow, fromCol, out);
            return;
        case Expr::Kind::Reference:
            out += R1C1Name(expr.range.first, fromRow, fromCol);
            if (expr.range.isRange) out.append(":").append(R1C1Name(expr.range.last, fromRow, fromCol));
            return;
        case Expr::Kind::Call:
            out += expr.name;
            out += '(';
            for (std::size_t i = 0; i < expr.args.size(); ++i) {
                if (i > 0) out += ',';
                Render(expr.args[i], fromRow, fromCol, out);
            }
            out += ')';
            return;
    }
}

}  // namespace

ParsedFormula ParseFormula(std::string_view text) { return Parser(text).Run(); }

// The "=" is always added, so "=  1" renders as "=1".
std::string RenderR1C1(const Expr& root, int fromRow, int fromCol) {
    std::string out = "=";
    Render(root, fromRow, fromCol, out);
    return out;
}

}  // namespace xlhost
