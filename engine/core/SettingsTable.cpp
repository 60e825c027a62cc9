/*
 * Turns one list of entries, each tying a TOML key, a flag and a help text to a member of
 * Settings, into a settings-file reader, command-line flags and printable values. The member
 * pointers are held in a variant, and std::visit with if constexpr picks the conversion for the
 * member's type at compile time. Reading a file walks the parsed document, looks up each dotted
 * path in the list and writes through the member pointer into a working copy. Flags are bound to a
 * separate Settings object, and Settings::Load then uses Copy to lay those actually given over the
 * file's values.
 */
#include "engine/core/SettingsTable.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <climits>
#include <type_traits>

#include "engine/core/Log.h"

namespace bs {

namespace {

// Gives the type a member pointer leads to, so int for &Settings::fps. The general template has no
// body, so using it with anything but a pointer to a Settings member fails to compile.
template <typename Member>
struct FieldType;
template <typename T>
struct FieldType<T Settings::*> {
    using type = T;
};

// Adds no quotes or escapes: {"Left", "A"} becomes "Left,A", the form the comma delimiter in
// AddFlags splits again. An empty list gives an empty string.
std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += items[i];
    }
    return out;
}

// Everything that goes wrong in a settings file is reported the same way, with file and line.
std::string AtLine(const std::string& fileName, const toml::source_region& where) {
    return fmt::format("settings file {}, line {}", fileName, where.begin.line);
}

// State of one pass over a document. It mostly borrows from ReadToml's arguments and locals, so it
// must not outlive that call. After a failure `out` may hold some of the file's values, which is
// why it is given a copy.
struct TomlReader {
    const SettingsTable& table;
    const std::string& fileName;
    Settings& out;
    std::string& error;
    // Collected instead of logged at once, so they can be sorted, and so a file that fails reports
    // its error alone.
    std::vector<std::pair<uint32_t, std::string>> unknown;  // line, warning

    // Returns false so callers can write `return Fail(...)`. The line comes from the node passed
    // in, so a bad item in a list spread over several lines is reported at its own line.
    bool Fail(const toml::node& node, const SettingsTable::Entry& entry, std::string_view expected) {
        error = fmt::format("{}: {} must be {}", AtLine(fileName, node.source()), entry.key, expected);
        return false;
    }

    // Types are matched strictly: fps = "60" is refused, not converted. The one numeric leniency
    // is an integer given for a floating-point field.
    bool Apply(const SettingsTable::Entry& entry, const toml::node& node) {
        return std::visit(
            [&](auto member) -> bool {
                using T = typename FieldType<decltype(member)>::type;
                T& target = out.*member;
                if constexpr (std::is_same_v<T, bool>) {
                    if (!node.is_boolean()) return Fail(node, entry, "true or false");
                    target = node.as_boolean()->get();
                } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int64_t>) {
                    if (!node.is_integer()) return Fail(node, entry, "an integer");
                    const int64_t v = node.as_integer()->get();
                    if constexpr (std::is_same_v<T, int>) {
                        // Must come before the cast below, which would otherwise wrap: 4294967297
                        // would end up as 1.
                        if (v < INT_MIN || v > INT_MAX) return Fail(node, entry, "a 32-bit integer");
                    }
                    target = static_cast<T>(v);
                } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    // TOML keeps integers and floats apart, so both are accepted here; otherwise
                    // skill = 1 would fail where skill = 1.0 works.
                    if (node.is_floating_point())
                        target = static_cast<T>(node.as_floating_point()->get());
                    else if (node.is_integer())
                        target = static_cast<T>(node.as_integer()->get());
                    else
                        return Fail(node, entry, "a number");
                } else if constexpr (std::is_same_v<T, std::string>) {
                    if (!node.is_string()) return Fail(node, entry, "a string");
                    target = node.as_string()->get();
                } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
                    if (!node.is_integer()) return Fail(node, entry, "an integer");
                    target = node.as_integer()->get();
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    // A list of strings; one string alone is a list of one.
                    if (node.is_string()) {
                        target = {node.as_string()->get()};
                        return true;
                    }
                    const toml::array* array = node.as_array();
                    if (!array) return Fail(node, entry, "a list of strings");
                    std::vector<std::string> items;
                    for (const toml::node& item : *array) {
                        if (!item.is_string()) return Fail(item, entry, "a list of strings");
                        // An empty item is dropped, so [""] reads the same as [] and leaves the
                        // action unbound.
                        if (!item.as_string()->get().empty()) items.push_back(item.as_string()->get());
                    }
                    target = std::move(items);
                }
                return true;
            },
            entry.field);
    }

    // Builds dotted paths as it descends: `width` under [window] is reached by recursing with the
    // prefix "window" and is looked up as "window.width". A bad value stops the walk, while an
    // unknown key only adds a warning.
    bool Walk(const toml::table& tableNode, const std::string& prefix) {
        for (auto&& [key, node] : tableNode) {
            const std::string path =
                prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
            if (const SettingsTable::Entry* entry = table.FindKey(path)) {
                if (!Apply(*entry, node)) return false;
                continue;
            }
            // A table no entry lies under gets a single warning and its contents are not visited.
            // A section name given a plain value, such as window = 5, also ends up as unknown.
            if (const toml::table* section = node.as_table(); section && IsSection(path)) {
                if (!Walk(*section, path)) return false;
                continue;
            }
            unknown.emplace_back(key.source().begin.line, fmt::format("{}: unknown setting '{}' ignored",
                                                                      AtLine(fileName, key.source()), path));
        }
        return true;
    }

    // The added dot makes the match end at a whole name: "key" is not a section merely because
    // "keys.left" begins with those letters.
    bool IsSection(const std::string& path) const {
        const std::string prefix = path + ".";
        for (const auto& e : table.Entries())
            if (e.key.starts_with(prefix)) return true;
        return false;
    }
};

// CLI11 saturates out-of-range 64-bit values instead of refusing them.
const CLI::Validator kInt64(
    [](std::string& text) -> std::string {
        // Both tests are needed: "12x" parses as 12 but stops before the end, and a number beyond
        // 64 bits sets the error code. An empty result tells CLI11 the text is accepted.
        int64_t v = 0;
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, v);
        if (result.ec != std::errc() || result.ptr != end) return "'" + text + "' is not a 64-bit integer";
        return {};
    },
    "");

// Placeholder --help prints for a flag's value; empty for a bool, whose flag needs none.
template <typename T>
std::string TypeName() {
    if constexpr (std::is_same_v<T, bool>)
        return "";
    else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int64_t> ||
                       std::is_same_v<T, std::optional<int64_t>>)
        return "INT";
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        return "NUMBER";
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return "KEYS";
    else
        return "TEXT";
}

}  // namespace

// The lookups and AddFlags hand out pointers to these elements, so the list must not change while
// such pointers are in use.
SettingsTable::SettingsTable(std::vector<Entry> list) : entries(std::move(list)) {}

const SettingsTable::Entry* SettingsTable::FindKey(std::string_view key) const {
    for (const auto& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

// Variants compare equal only when they hold the same alternative and the same member pointer, so
// two int settings are still told apart.
const SettingsTable::Entry* SettingsTable::FindField(const Field& field) const {
    for (const auto& e : entries)
        if (e.field == field) return &e;
    return nullptr;
}

// For &Settings::fps this gives "run.fps (--fps)", so Validate's messages name both places the
// value can come from.
std::string SettingsTable::Describe(const Field& field) const {
    const Entry* e = FindField(field);
    return e ? fmt::format("{} ({})", e->key, e->flag) : std::string("a setting");
}

// All or nothing: `out` is replaced only once the whole document has been applied. Keys absent
// from the file keep the value `out` came in with, which is how the defaults survive.
bool SettingsTable::ReadToml(std::string_view text, const std::string& fileName, Settings& out,
                             std::string& error) const {
    toml::table document;
    try {
        document = toml::parse(text, fileName);
    } catch (const toml::parse_error& e) {
        error = fmt::format("malformed {}, column {}: {}", AtLine(fileName, e.source()),
                            e.source().begin.column, e.description());
        return false;
    }
    Settings loaded = out;
    TomlReader reader{*this, fileName, loaded, error, {}};
    if (!reader.Walk(document, "")) return false;
    // Tables iterate by key; the warnings read better in the file's order.
    std::stable_sort(reader.unknown.begin(), reader.unknown.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, warning] : reader.unknown) Log::Warn("{}", warning);
    out = std::move(loaded);
    return true;
}

// Parsing happens later and writes through references into `target`, so `target` must outlive it.
// The options belong to `app` and the entries to this table, so the bindings are valid only while
// both exist.
std::vector<SettingsTable::Binding> SettingsTable::AddFlags(CLI::App& app, Settings& target,
                                                            const Settings& defaults) const {
    std::vector<Binding> bindings;
    for (const Entry& entry : entries) {
        const std::string flag(entry.flag);
        const std::string help = fmt::format("{} [{}]", entry.help, entry.key);
        CLI::Option* option = std::visit(
            [&](auto member) -> CLI::Option* {
                using T = typename FieldType<decltype(member)>::type;
                T& value = target.*member;
                if constexpr (std::is_same_v<T, bool>) {
                    return app.add_flag(flag, value, help);
                } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
                    // The callback runs only when the flag is given, so an absent --seed leaves
                    // the optional unset instead of turning it into 0.
                    return app
                        .add_option_function<int64_t>(
                            flag, [&value](const int64_t& v) { value = v; }, help)
                        ->check(kInt64);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    return app.add_option(flag, value, help)->check(kInt64);
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    // "--key-left Left,A" or "--key-left Left A"; "" leaves the action unbound.
                    return app.add_option(flag, value, help)->delimiter(',');
                } else {
                    return app.add_option(flag, value, help);
                }
            },
            entry.field);
        // Sets only the text shown in the help; it assigns nothing to the field.
        option->default_str(ValueText(entry, defaults));
        std::visit(
            [&](auto member) { option->type_name(TypeName<typename FieldType<decltype(member)>::type>()); },
            entry.field);
        bindings.push_back({option, &entry});
    }
    return bindings;
}

// Copies one setting and leaves the others alone, so a flag overrides its own key and nothing else
// from the file.
void SettingsTable::Copy(const Entry& entry, const Settings& from, Settings& to) {
    std::visit(
        [&](auto member) {
            to.*member = from.*member;
            using T = typename FieldType<decltype(member)>::type;
            // An empty string on the command line arrives as a list item; removing it turns {""}
            // into an empty list, meaning no key.
            if constexpr (std::is_same_v<T, std::vector<std::string>>) std::erase(to.*member, std::string());
        },
        entry.field);
}

// Renders the defaults for --help: {"Up", "W"} as "Up,W", and a seed that is not set as an empty
// string.
std::string SettingsTable::ValueText(const Entry& entry, const Settings& settings) {
    return std::visit(
        [&](auto member) -> std::string {
            using T = typename FieldType<decltype(member)>::type;
            const T& value = settings.*member;
            if constexpr (std::is_same_v<T, bool>)
                return value ? "true" : "false";
            else if constexpr (std::is_same_v<T, std::string>)
                return value;
            else if constexpr (std::is_same_v<T, std::optional<int64_t>>)
                return value ? fmt::format("{}", *value) : std::string();
            else if constexpr (std::is_same_v<T, std::vector<std::string>>)
                return Join(value);
            else
                return fmt::format("{}", value);
        },
        entry.field);
}

}  // namespace bs
