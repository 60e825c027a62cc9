/*
 * Keeps the ordered list of bound settings and does what depends on a value's type: printing,
 * range checks, saving and restoring. An entry is only a pointer to its Spec and a Ref to the
 * field, so copying or reordering a list never touches the values, and copies write to the same
 * fields. Functions that take a Ref use std::visit to pick the branch for its type. Lookups scan
 * from the front, so the first of two equal keys wins.
 */
#include "config/SettingsTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>

namespace bs::config {

namespace {

// The last dot splits, so "a.b.c" lies in "a.b" and a key without a dot in the empty section. The
// result is a view into key and needs its characters alive.
std::string_view SectionOf(std::string_view key) {
    const size_t dot = key.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : key.substr(0, dot);
}

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            out += fmt::format("\\u{:04X}", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string FlagOfKey(std::string_view key) {
    std::string flag = "--";
    // Dots and underscores both turn into dashes, so "a.b_c" and "a_b.c" would share the flag
    // --a-b-c; a table with both must name one explicitly.
    for (const char c : key) flag += (c == '.' || c == '_') ? '-' : c;
    return flag;
}

std::string Spec::Flag() const {
    return flag.empty() ? FlagOfKey(key) : std::string(flag);
}

std::string Spec::Describe() const {
    return fmt::format("{} ({})", key, Flag());
}

void Values::Append(const Values& more) {
    list.insert(list.end(), more.list.begin(), more.list.end());
}

void Values::GroupBySection() {
    // With keys a.x, b.y, a.z the order is a, b and the list becomes a.x, a.z, b.y. The stable
    // sort keeps each section's own order.
    std::vector<std::string_view> order;
    for (const Value& v : list)
        if (std::find(order.begin(), order.end(), SectionOf(v.spec->key)) == order.end())
            order.push_back(SectionOf(v.spec->key));
    auto rank = [&](const Value& v) { return std::find(order.begin(), order.end(), SectionOf(v.spec->key)); };
    std::stable_sort(list.begin(), list.end(),
                     [&](const Value& a, const Value& b) { return rank(a) < rank(b); });
}

void Values::PlaceBefore(std::string_view key, std::string_view anchor) {
    auto at = [&](std::string_view k) {
        return std::find_if(list.begin(), list.end(), [&](const Value& v) { return v.spec->key == k; });
    };
    auto moved = at(key);
    // Without the last test, a key placed before itself would be erased, then not found as the
    // anchor, and end up last.
    if (moved == list.end() || at(anchor) == list.end() || key == anchor) return;
    // erase destroys the element and shifts those behind it, so the entry is copied first and the
    // anchor looked up again afterwards.
    const Value value = *moved;
    list.erase(moved);
    list.insert(at(anchor), value);
}

// The pointer leads into the list's storage: adding or reordering settings makes it stale.
const Values::Value* Values::Find(std::string_view key) const {
    for (const Value& v : list)
        if (v.spec->key == key) return &v;
    return nullptr;
}

bool Values::IsSection(std::string_view path) const {
    // The size test makes the index below valid, and the dot test keeps "win" from passing as the
    // section of "window.width".
    for (const Value& v : list)
        if (v.spec->key.size() > path.size() && v.spec->key.starts_with(path) &&
            v.spec->key[path.size()] == '.')
            return true;
    return false;
}

std::string ShownText(const Ref& ref) {
    return std::visit(
        [](auto* value) -> std::string {
            using T = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                return *value ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return *value;
            } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
                return *value ? fmt::format("{}", **value) : std::string();
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                std::string out;
                for (size_t i = 0; i < value->size(); ++i) out += (i ? "," : "") + (*value)[i];
                return out;
            } else {
                // fmt prints the shortest digits that read back as the same number, so a float 0.1
                // shows as 0.1.
                return fmt::format("{}", *value);
            }
        },
        ref);
}

std::string TomlText(const Ref& ref) {
    return std::visit(
        [](auto* value) -> std::string {
            using T = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                return *value ? "true" : "false";
            } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int64_t>) {
                return std::to_string(*value);
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                std::string s = fmt::format("{}", *value);
                // 3.0 prints as "3" and needs the suffix; 1e+20, inf and nan contain an e or n and
                // are left alone.
                if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // stays a float in TOML
                return s;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return Quoted(*value);
            } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
                // TOML has no null, so an unset number has no text; SettingsWriter takes the empty
                // string as a sign to skip the key.
                return *value ? std::to_string(**value) : std::string();
            } else {
                std::string s = "[";
                for (size_t i = 0; i < value->size(); ++i) s += (i ? ", " : "") + Quoted((*value)[i]);
                return s + "]";
            }
        },
        ref);
}

bool InRange(const Values::Value& v) {
    if (!v.spec->range) return true;
    const Range range = *v.spec->range;
    return std::visit(
        [&](auto* value) {
            using T = std::remove_pointer_t<decltype(value)>;
            if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
                const double x = static_cast<double>(*value);
                return x >= range.low && x <= range.high;  // also false for NaN
            } else {
                return true;  // a range means nothing to a text or a list
            }
        },
        v.ref);
}

std::string RangeRule(const Range& range) {
    // Numbers print without needless decimals: a low of 0.0 gives "at least 0".
    if (range.high == std::numeric_limits<double>::infinity()) return fmt::format("at least {}", range.low);
    if (range.low == -std::numeric_limits<double>::infinity()) return fmt::format("at most {}", range.high);
    return fmt::format("between {} and {}", range.low, range.high);
}

bool CheckRanges(const Values& values, std::string& error) {
    for (const Values::Value& v : values.All()) {
        if (InRange(v)) continue;
        // Reading the range is valid here, since InRange returns true for a setting without one.
        error = fmt::format("{} must be {}, not {}", v.spec->Describe(), RangeRule(*v.spec->range),
                            ShownText(v.ref));
        return false;
    }
    return true;
}

Held Keep(const Ref& ref) {
    return std::visit([](auto* value) -> Held { return *value; }, ref);
}

void PutBack(const Ref& ref, const Held& held) {
    // get throws std::bad_variant_access on another type, so held must come from Keep on a Ref of
    // the same kind.
    std::visit([&](auto* value) { *value = std::get<std::remove_pointer_t<decltype(value)>>(held); }, ref);
}

}  // namespace bs::config
