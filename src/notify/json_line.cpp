#include "notify/json_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/utf16_text.h"

namespace twinfold {

namespace {

void WriteString(std::string& out, const std::string& s) {
    // Through UTF-16 with the bytes that are no UTF-8 as lone surrogates, which go out escaped.
    const std::u16string units = Utf8ToUtf16(s);
    char escape[8];
    out += '"';
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out += Utf16ToUtf8(std::u16string_view(units).substr(i, 2));
            ++i;
        } else if (unit == '"' || unit == '\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit == '\n') {
            out += "\\n";
        } else if (unit == '\t') {
            out += "\\t";
        } else if (unit < 0x20 || unit == 0x7F || (unit >= 0xD800 && unit <= 0xDFFF)) {
            std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        } else {
            out += Utf16ToUtf8(std::u16string_view(&unit, 1));
        }
    }
    out += '"';
}

void Write(std::string& out, const JsonValue& value) {
    switch (value.kind) {
        case JsonValue::Kind::Null:
            out += "null";
            break;
        case JsonValue::Kind::Bool:
            out += value.boolean ? "true" : "false";
            break;
        case JsonValue::Kind::Number: {
            // to_chars, unlike printf, writes a dot whatever the locale's decimal separator is.
            char number[40];
            // NaN and infinity have no JSON form and are written as 0.
            const double finite = std::isfinite(value.number) ? value.number : 0.0;
            // Whole numbers under 9e15 in size are written as integers, with no ".0" or exponent,
            // so 3.0 becomes "3". 9e15 is below 2^53, so each such value converts to int64
            // exactly. Any other value takes the shortest form that reads back to the same double.
            const auto written =
                finite == std::floor(finite) && std::fabs(finite) < 9e15
                    ? std::to_chars(number, number + sizeof(number), static_cast<int64_t>(finite))
                    : std::to_chars(number, number + sizeof(number), finite);
            out.append(number, written.ptr);
            break;
        }
        case JsonValue::Kind::String:
            WriteString(out, value.text);
            break;
        case JsonValue::Kind::Array: {
            out += '[';
            bool first = true;
            for (const JsonValue& item : value.items) {
                if (!first) out += ',';
                first = false;
                Write(out, item);
            }
            out += ']';
            break;
        }
        case JsonValue::Kind::Object: {
            out += '{';
            bool first = true;
            // fields is a std::map, so names are written in sorted order and the same tree always
            // gives the same line.
            for (const auto& [name, field] : value.fields) {
                if (!first) out += ',';
                first = false;
                WriteString(out, name);
                out += ':';
                Write(out, field);
            }
            out += '}';
            break;
        }
    }
}

class Reader {
  public:
    explicit Reader(const std::string& s) : s_(s) {}

    // A value nested more than 16 containers deep fails the whole read, which bounds the
    // recursion.
    bool Value(JsonValue& out, int depth = 0) {
        if (depth > 16) return false;
        Space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '{') return ObjectValue(out, depth);
        if (c == '[') return ArrayValue(out, depth);
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return String(out.text);
        }
        // Word matches only a prefix, so "trueX" reads true here and leaves "X", which the caller
        // then rejects.
        if (Word("true")) {
            out = JsonValue::Of(true);
            return true;
        }
        if (Word("false")) {
            out = JsonValue::Of(false);
            return true;
        }
        if (Word("null")) {
            out = JsonValue{};
            return true;
        }
        // Anything else is tried as a number; a character that cannot start one fails there.
        return NumberValue(out);
    }
    bool AtEnd() {
        Space();
        return i_ == s_.size();
    }

  private:
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    bool Word(const char* word) {
        const std::string w(word);
        if (s_.compare(i_, w.size(), w) != 0) return false;
        i_ += w.size();
        return true;
    }
    bool NumberValue(JsonValue& out) {
        const size_t start = i_;
        // The scan takes any run of sign, digit, dot and exponent characters. from_chars must then
        // consume exactly that run, so "1-2" and "1.2.3" both fail.
        while (i_ < s_.size() &&
               std::string_view("+-0123456789.eE").find(s_[i_]) != std::string_view::npos)
            ++i_;
        if (i_ == start) return false;
        // from_chars reads the dot whatever the locale says; it takes no leading "+".
        const size_t first = s_[start] == '+' ? start + 1 : start;
        double number = 0;
        const auto read = std::from_chars(s_.data() + first, s_.data() + i_, number);
        if (read.ec != std::errc() || read.ptr != s_.data() + i_) return false;
        out = JsonValue::Of(number);
        return true;
    }
    bool Hex4(uint32_t& code) {
        if (i_ + 4 > s_.size()) return false;
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }
    // Collected as UTF-16, so an escaped lone surrogate comes back as the byte it stood for.
    bool String(std::string& out) {
        ++i_;  // the opening quote
        std::u16string units;
        std::string plain;
        auto flush = [&] {
            units += Utf8ToUtf16(plain);
            plain.clear();
        };
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') {
                flush();
                out = Utf16ToUtf8(units);
                return true;
            }
            // Raw bytes below 0x20 inside a string mark the line as damaged, since they must come
            // escaped. The unsigned cast lets bytes of 0x80 and above through as plain text.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                plain += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            // simple and meant are aligned: the escape letter at index k stands for the character
            // at index k of meant, so 'n' at index 5 gives '\n'.
            const std::string_view simple = "\"\\/bfnrt";
            const std::string_view meant = "\"\\/\b\f\n\r\t";
            if (const size_t k = simple.find(e); k != std::string_view::npos) {
                plain += meant[k];
            } else if (e == 'u') {
                uint32_t code = 0;
                if (!Hex4(code)) return false;
                // Plain bytes gathered so far are converted first, so they stay ahead of the
                // escaped unit.
                flush();
                units += static_cast<char16_t>(code);
            } else {
                return false;
            }
        }
        // The input ended before the closing quote, so the string was cut short.
        return false;
    }
    bool ArrayValue(JsonValue& out, int depth) {
        ++i_;
        out = JsonValue::Array();
        Space();
        // An empty array is accepted at once. Otherwise a value must follow each comma, so "[1,]"
        // fails.
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            Space();
            if (i_ >= s_.size()) return false;
            if (s_[i_] == ']') {
                ++i_;
                return true;
            }
            if (s_[i_++] != ',') return false;
        }
    }
    bool ObjectValue(JsonValue& out, int depth) {
        ++i_;
        out = JsonValue::Object();
        Space();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            Space();
            std::string name;
            if (i_ >= s_.size() || s_[i_] != '"' || !String(name)) return false;
            Space();
            if (i_ >= s_.size() || s_[i_++] != ':') return false;
            JsonValue field;
            if (!Value(field, depth + 1)) return false;
            // A repeated name keeps the last value read.
            out.fields[name] = std::move(field);
            Space();
            if (i_ >= s_.size()) return false;
            if (s_[i_] == '}') {
                ++i_;
                return true;
            }
            if (s_[i_++] != ',') return false;
        }
    }

    // Only a reference to the input is kept, so a Reader must not outlive the string it reads.
    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

JsonValue JsonValue::Of(bool value) {
    JsonValue v = OfKind(Kind::Bool);
    v.boolean = value;
    return v;
}

JsonValue JsonValue::Of(double value) {
    JsonValue v = OfKind(Kind::Number);
    v.number = value;
    return v;
}

JsonValue JsonValue::Of(std::string value) {
    JsonValue v = OfKind(Kind::String);
    v.text = std::move(value);
    return v;
}

const JsonValue& JsonValue::operator[](const std::string& name) const {
    // The missing-field result is a static null that outlives the call. Chained lookups such as
    // v["a"]["b"] on absent fields, or on a value that is not an object, therefore yield null.
    static const JsonValue kNull;
    const auto found = fields.find(name);
    return found == fields.end() ? kNull : found->second;
}

std::string WriteJson(const JsonValue& value) {
    std::string out;
    Write(out, value);
    return out;
}

std::optional<JsonValue> ReadJson(const std::string& line) {
    Reader reader(line);
    JsonValue value;
    // Trailing text other than spaces, tabs and carriage returns, as in "{} x", makes the whole
    // line unreadable.
    if (!reader.Value(value) || !reader.AtEnd()) return std::nullopt;
    return value;
}

}  // namespace twinfold
