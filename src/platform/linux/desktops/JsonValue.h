#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// A JSON document as a desktop's tool answers with one (swaymsg): enough to
// find a few fields in it, however deep the values around them go.
class JsonValue {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    // Nothing for a text that is not one whole JSON value.
    static std::optional<JsonValue> Parse(std::string_view text);

    Kind kind() const { return kind_; }
    // A member of an object, the first of that name; nullptr when there is none.
    const JsonValue* Find(std::string_view key) const;
    // An array's elements, an object's members' values; none for anything else.
    const std::vector<JsonValue>& Items() const { return items_; }
    // A string's text (escapes undone, in UTF-8), a number as written.
    const std::string& Text() const { return text_; }
    bool IsTrue() const { return kind_ == Kind::Boolean && text_ == "true"; }
    // A number that is a whole one and fits in an int.
    std::optional<int> AsInt() const;

private:
    friend class JsonReader;

    Kind kind_ = Kind::Null;
    std::string text_;
    std::vector<std::string> keys_; // an object's names, one for each of items_
    std::vector<JsonValue> items_;
};

} // namespace zarvo
