/*
 * Parses JSON text into JsonValue trees by recursive descent. JsonReader keeps one cursor into the
 * text. Value looks at the next character to choose an object, array, string, literal or number,
 * and calls itself for each nested member. Whole accepts the result only when nothing but blanks
 * follows it. Objects keep their names and values in two parallel vectors in the order read, so
 * Find scans them front to back, and numbers stay as their text until AsInt converts one.
 */
#include "platform/linux/desktops/JsonValue.h"

#include "common/Hex.h"
#include "common/Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zarvo {

// Reads one value at a time from the text; every step checks what is left,
// so a text cut short or made up ends in nothing, never past its end.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Blanks after the value are allowed and anything else is not, so "1 2" and "{} x" both give
    // nothing.
    std::optional<JsonValue> Whole() {
        auto value = Value(0);
        SkipBlanks();
        if (!value || at_ != text_.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    // Deeper than any answer we read, and shallow enough for the stack.
    static constexpr int kMaxDepth = 64;

    void SkipBlanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    // Skips blanks first, so callers can look for punctuation right after a value or a comma;
    // String and TakeWord do not skip, which is why Value and the object loop call SkipBlanks
    // before them.
    bool Take(char c) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Matches the word exactly at the cursor, with no blanks skipped; substr clips at the end of
    // the text, so a text ending in "tru" simply does not match.
    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // depth counts the containers around this value, and the top one is 0; a value at depth 65,
    // such as the innermost of 66 nested arrays, fails the whole parse.
    std::optional<JsonValue> Value(int depth) {
        SkipBlanks();
        if (at_ >= text_.size() || depth > kMaxDepth) {
            return std::nullopt;
        }
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind_ = JsonValue::Kind::Object;
            if (Take('}')) {
                return value;
            }
            do {
                // String does not skip blanks itself; a name that is not a string, as in {a:1},
                // ends the parse with nothing.
                SkipBlanks();
                auto key = String();
                if (!key || !Take(':')) {
                    return std::nullopt;
                }
                auto member = Value(depth + 1);
                if (!member) {
                    return std::nullopt;
                }
                // A repeated name is kept twice, and Find returns the first.
                value.keys_.push_back(std::move(*key));
                value.items_.push_back(std::move(*member));
            } while (Take(','));
            return Take('}') ? std::optional(std::move(value)) : std::nullopt;
        }
        if (c == '[') {
            ++at_;
            value.kind_ = JsonValue::Kind::Array;
            if (Take(']')) {
                return value;
            }
            do {
                // A comma must be followed by another item, so a trailing comma, as in [1,], fails
                // when this call meets the closing bracket.
                auto item = Value(depth + 1);
                if (!item) {
                    return std::nullopt;
                }
                value.items_.push_back(std::move(*item));
            } while (Take(','));
            return Take(']') ? std::optional(std::move(value)) : std::nullopt;
        }
        if (c == '"') {
            auto text = String();
            if (!text) {
                return std::nullopt;
            }
            value.kind_ = JsonValue::Kind::String;
            value.text_ = std::move(*text);
            return value;
        }
        if (TakeWord("true") || TakeWord("false")) {
            value.kind_ = JsonValue::Kind::Boolean;
            // c is the character read before TakeWord moved the cursor, so it tells which of the
            // two words matched.
            value.text_ = c == 't' ? "true" : "false";
            return value;
        }
        // The default kind is Null, so null needs nothing set.
        if (TakeWord("null")) {
            return value;
        }
        // Anything not matched above is tried as a number, which also fails for stray characters
        // such as a closing bracket.
        auto number = Number();
        if (!number) {
            return std::nullopt;
        }
        value.kind_ = JsonValue::Kind::Number;
        value.text_ = std::move(*number);
        return value;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<std::string> Number() {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t first = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            return at_ - first;
        };
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
        }
        const std::size_t whole = at_;
        const std::size_t count = digits();
        // Refuses an empty digit run and a leading zero, so "-" and "01" give nothing while "0"
        // and "-0" pass; text_[whole] is read only when there are at least two digits.
        if (count == 0 || (count > 1 && text_[whole] == '0')) {
            return std::nullopt;
        }
        // A dot or an exponent needs at least one digit after it, so "1." and "1e+" give nothing;
        // a plus sign before the number is refused because it is not a digit.
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        return std::string(text_.substr(start, at_ - start));
    }

    // Four hex digits of a \u escape.
    std::optional<std::uint32_t> Unit() {
        // With fewer than four characters left, the string ends with nothing before any digit is
        // read.
        if (at_ + 4 > text_.size()) {
            return std::nullopt;
        }
        const auto unit = ParseHex(text_.substr(at_, 4), 4);
        at_ += 4;
        return unit;
    }

    std::optional<std::string> String() {
        if (at_ >= text_.size() || text_[at_] != '"') {
            return std::nullopt;
        }
        ++at_;
        std::string text;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return text;
            }
            // A raw control character below 0x20 inside a string fails the parse; it has to come
            // as an escape.
            if (static_cast<unsigned char>(c) < 0x20) {
                return std::nullopt;
            }
            if (c != '\\') {
                text += c;
                continue;
            }
            // A backslash as the last character leaves no escape to read.
            if (at_ >= text_.size()) {
                return std::nullopt;
            }
            switch (text_[at_++]) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case '/':
                text += '/';
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u': {
                auto code = Unit();
                if (!code) {
                    return std::nullopt;
                }
                if (*code >= 0xD800 && *code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                    const std::size_t pair = at_;
                    at_ += 2;
                    const auto low = Unit();
                    if (low && *low >= 0xDC00 && *low < 0xE000) {
                        code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    } else {
                        // When it is not a low surrogate, the cursor goes back to the second
                        // backslash, so that escape is read on its own next time round.
                        at_ = pair;
                    }
                }
                // Half a pair has no character of its own.
                AppendUtf8(text, *code >= 0xD800 && *code < 0xE000 ? char32_t{0xFFFD} : char32_t{*code});
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text) {
    return JsonReader(text).Whole();
}

// Returns a pointer into items_, good only while this value lives unchanged; anything but an
// object has no members.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (kind_ != Kind::Object) {
        return nullptr;
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            return &items_[i];
        }
    }
    return nullptr;
}

std::optional<int> JsonValue::AsInt() const {
    if (kind_ != Kind::Number) {
        return std::nullopt;
    }
    double number = 0;
    // from_chars reads the number as a double, so exponents work: "1e3" gives 1000 and "1.0" gives
    // 1, while "2.5" and "3000000000" give nothing. The whole text must be consumed.
    const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), number);
    if (error != std::errc() || end != text_.data() + text_.size() || number != std::floor(number) ||
        number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(number);
}

} // namespace zarvo
