#pragma once
// Just enough JSON for one record a line: a value tree, its one-line writing and a reader that
// says when a line is damaged instead of guessing. File names are bytes: a byte that is not
// part of valid UTF-8 is written as the escape \udcXX (a lone low surrogate, as Python's
// surrogateescape does) and read back as that byte.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace twinfold {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;

    static JsonValue Of(bool value);
    static JsonValue Of(double value);
    static JsonValue Of(int64_t value) { return Of(static_cast<double>(value)); }
    static JsonValue Of(std::string value);
    static JsonValue Of(const char* value) { return Of(std::string(value)); }
    static JsonValue OfKind(Kind kind) {
        JsonValue value;
        value.kind = kind;
        return value;
    }
    static JsonValue Array() { return OfKind(Kind::Array); }
    static JsonValue Object() { return OfKind(Kind::Object); }

    // An object's field, or null when it is missing.
    const JsonValue& operator[](const std::string& name) const;
    std::string Text() const { return kind == Kind::String ? text : std::string(); }
    double Number(double otherwise = 0) const { return kind == Kind::Number ? number : otherwise; }
    bool Bool() const { return kind == Kind::Bool && boolean; }
};

// One line, without the line feed.
std::string WriteJson(const JsonValue& value);
// The value of a whole line; empty when it is not JSON (damaged, cut short).
std::optional<JsonValue> ReadJson(const std::string& line);

}  // namespace twinfold
