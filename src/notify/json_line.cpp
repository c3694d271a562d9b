#include "notify/json_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace twinfold {

namespace {

// The length of the valid UTF-8 sequence starting at `i`, or 0 when it is not one.
size_t Utf8SequenceAt(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void WriteString(std::string& out, const std::string& s) {
    char escape[8];
    out += '"';
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t length = Utf8SequenceAt(s, i);
        if (length == 0) {
            std::snprintf(escape, sizeof(escape), "\\udc%02x", c);
            out += escape;
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
        } else {
            out.append(s, i, length);
        }
        i += length;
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
            char number[40];
            if (std::isfinite(value.number) && value.number == std::floor(value.number) &&
                std::fabs(value.number) < 9e15) {
                std::snprintf(number, sizeof(number), "%.0f", value.number);
            } else {
                std::snprintf(number, sizeof(number), "%.17g",
                              std::isfinite(value.number) ? value.number : 0.0);
            }
            out += number;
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
        while (i_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[i_]) !=
                                     std::string_view::npos)
            ++i_;
        if (i_ == start) return false;
        const std::string text = s_.substr(start, i_ - start);
        char* end = nullptr;
        const double number = std::strtod(text.c_str(), &end);
        if (end == nullptr || *end != '\0') return false;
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
    bool String(std::string& out) {
        ++i_;  // the opening quote
        out.clear();
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(code)) return false;
                    if (code >= 0xDC80 && code <= 0xDCFF) {
                        out += static_cast<char>(code - 0xDC00);  // a byte of a name, as it was
                    } else if (code >= 0xD800 && code <= 0xDBFF) {
                        uint32_t low = 0;
                        if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                            return false;
                        AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                    } else if (code >= 0xDC00 && code <= 0xDFFF) {
                        return false;
                    } else {
                        AppendUtf8(out, code);
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    bool ArrayValue(JsonValue& out, int depth) {
        ++i_;
        out = JsonValue::Array();
        Space();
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
    if (!reader.Value(value) || !reader.AtEnd()) return std::nullopt;
    return value;
}

}  // namespace twinfold
