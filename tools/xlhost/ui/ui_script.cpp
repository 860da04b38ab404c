/*
 * Turns --ui script text into Steps. ParseScript cuts the text into lines and skips blank and #
 * lines. Tokenize splits each remaining line into bare words and quoted texts. ParseStep finds the
 * first word in kVerbs, checks each argument against that verb's letter pattern, and then applies
 * checks per verb. The first failure stops everything with "line N: reason", and N counts every
 * line, skipped ones included.
 */
#include "tools/xlhost/ui/ui_script.h"

#include <charconv>
#include <optional>

namespace xlhost::ui {
namespace {

// quoted marks a token that came from double quotes: "10" in quotes is not a number, and a quoted
// first word is never a verb.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted texts; false with the reason when a quote is not closed.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') token.text += line[i++];
            tokens.push_back(std::move(token));
            continue;
        }
        token.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char ch = line[i];
            if (ch == '"') {
                // A doubled quote inside a text stands for one quote and does not close the text.
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    token.text += '"';
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
                token.text += line[i + 1] == 'n' ? '\n' : '\\';
                i += 2;
                continue;
            }
            token.text += ch;
            ++i;
        }
        if (!closed) {
            error = "a text is not closed with \"";
            return false;
        }
        // Rejects a text run into a word, such as "a"b.
        if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            error = "a text must be followed by a space";
            return false;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Accepts only an unquoted token that is entirely a non-negative int. "12x" fails the end check,
// "-3" fails the sign check, "+5" is refused by from_chars, and a value too large for int gives an
// error code.
std::optional<int> Number(const Token& token) {
    if (token.quoted) return std::nullopt;
    int value = 0;
    const auto r = std::from_chars(token.text.data(), token.text.data() + token.text.size(), value);
    if (r.ec != std::errc() || r.ptr != token.text.data() + token.text.size() || value < 0) return std::nullopt;
    return value;
}

struct VerbInfo {
    std::string_view word;
    Verb verb;
    // The number of letters is the argument count, so "IIT" means two numbers and a text.
    std::string_view args;  // I: id or number, T: quoted text, R: row (number or text), W: bare word or text
};

constexpr VerbInfo kVerbs[] = {
    {"wait", Verb::kWait, "T"},           {"click", Verb::kClick, "I"},
    {"type", Verb::kType, "IT"},          {"check", Verb::kCheck, "II"},
    {"select", Verb::kSelect, "IR"},      {"dblclick", Verb::kDoubleClick, "IR"},
    {"rclick", Verb::kRightClick, "IR"},  {"menu", Verb::kMenu, "I"},
    {"expect", Verb::kExpect, "IT"},      {"expect-state", Verb::kExpectState, "IW"},
    {"expect-rows", Verb::kExpectRows, "II"}, {"expect-row", Verb::kExpectRow, "IIT"},
    {"message", Verb::kMessage, "T"},     {"answer", Verb::kAnswer, "W"},
    {"shot", Verb::kShot, "W"},           {"dump", Verb::kDump, ""},
    {"close", Verb::kClose, ""},
};

// The words are compared exactly and case-sensitively, so "ok" is not an answer.
constexpr std::string_view kStates[] = {"enabled", "disabled", "visible", "hidden", "checked", "unchecked"};
constexpr std::string_view kButtons[] = {"OK", "Cancel", "Yes", "No"};

template <std::size_t N>
bool OneOf(const std::string& text, const std::string_view (&words)[N]) {
    for (std::string_view w : words) {
        if (text == w) return true;
    }
    return false;
}

// One line's step; false with the reason.
bool ParseStep(const std::vector<Token>& tokens, Step& step, std::string& error) {
    const VerbInfo* info = nullptr;
    for (const VerbInfo& v : kVerbs) {
        // The loop does not break, but the verb words differ, so at most one entry matches.
        if (!tokens.front().quoted && tokens.front().text == v.word) info = &v;
    }
    if (info == nullptr) {
        error = "unknown verb " + tokens.front().text;
        return false;
    }
    step.verb = info->verb;
    step.word = std::string(info->word);
    if (tokens.size() - 1 != info->args.size()) {
        error = step.word + " takes " + std::to_string(info->args.size()) + " argument" +
                (info->args.size() == 1 ? "" : "s");
        return false;
    }
    int numbers = 0;
    for (std::size_t i = 0; i < info->args.size(); ++i) {
        const Token& token = tokens[i + 1];
        switch (info->args[i]) {
            case 'I': {
                const auto n = Number(token);
                if (!n) {
                    error = step.word + ": \"" + token.text + "\" is not a number";
                    return false;
                }
                (numbers++ == 0 ? step.id : step.number) = *n;
                break;
            }
            case 'T':
                if (!token.quoted) {
                    error = step.word + ": texts go in double quotes";
                    return false;
                }
                step.text = token.text;
                break;
            // A W argument may be bare or quoted; its text is taken as written either way.
            case 'W': step.text = token.text; break;
            // A quoted row is matched by text and a bare number by index. Whichever is not set
            // keeps its default of -1 or empty.
            case 'R':
                if (token.quoted) {
                    step.row.text = token.text;
                } else if (const auto n = Number(token)) {
                    step.row.index = *n;
                } else {
                    error = step.word + ": a row is a number or a \"text\"";
                    return false;
                }
                break;
        }
    }
    // Number already refused negatives, so only 0 and 1 get past this check.
    if (step.verb == Verb::kCheck && step.number > 1) {
        error = "check takes 0 or 1";
        return false;
    }
    if (step.verb == Verb::kExpectState && !OneOf(step.text, kStates)) {
        error = "expect-state takes enabled, disabled, visible, hidden, checked or unchecked";
        return false;
    }
    if (step.verb == Verb::kAnswer && !OneOf(step.text, kButtons)) {
        error = "answer takes OK, Cancel, Yes or No";
        return false;
    }
    // Only an empty quoted text "" can reach this.
    if ((step.verb == Verb::kWait || step.verb == Verb::kShot) && step.text.empty()) {
        error = step.word + " needs a non-empty " + (step.verb == Verb::kWait ? "caption" : "file name");
        return false;
    }
    return true;
}

}  // namespace

// steps is cleared first, so after a failure the script holds the steps from the lines before the
// failing one.
bool ParseScript(std::string_view text, Script& script, std::string& error) {
    script.steps.clear();
    int number = 0;
    std::size_t start = 0;
    // The <= lets a last line without a newline be read. For "a\nb" the lines are "a" and "b", and
    // start becomes 3 and ends the loop. A text ending in '\n' yields one more empty line, which
    // is then skipped.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++number;
        // Removes the '\r' of CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        // # starts a comment only as the first non-blank character; later in a line it is part of
        // a token.
        if (first == std::string_view::npos || line[first] == '#') continue;
        std::vector<Token> tokens;
        std::string reason;
        Step step;
        step.line = number;
        if (!Tokenize(line, tokens, reason) || !ParseStep(tokens, step, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        script.steps.push_back(std::move(step));
    }
    return true;
}

}  // namespace xlhost::ui
