/*
 * Loads TOML text into bound settings, writing each value straight into its field while the
 * document is walked. ReadTomlFile fetches the text and passes it to ReadToml, which parses it and
 * lets TomlReader descend through the tables, joining keys with dots until they match a setting. A
 * matched value goes through Take: a copy is kept, Apply converts and stores, then the range and
 * the caller's rule are tested. Refuse decides what a bad value does: end the read, or restore the
 * copy and note the problem.
 */
#include "config/SettingsReader.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "config/SettingsFlags.h"

namespace bs::config {

namespace {

// Everything that goes wrong in a settings file is reported the same way, with file and line.
std::string AtLine(const std::string& fileName, const toml::source_region& where) {
    return fmt::format("settings file {}, line {}", fileName, where.begin.line);
}

// The text a region of the document covers, as the file has it (its first line, when it spans
// several).
std::string SourceText(std::string_view text, const toml::source_region& where) {
    size_t start = 0;
    for (uint32_t line = 1; line < where.begin.line && start != std::string_view::npos; ++line) {
        start = text.find('\n', start);
        if (start != std::string_view::npos) ++start;
    }
    if (start == std::string_view::npos) return "";
    const std::string_view line = text.substr(start, text.find('\n', start) - start);
    const size_t from = std::min<size_t>(where.begin.column - 1, line.size());
    // Columns count from 1 and the end column is one past the text: columns 9 to 12 become offsets
    // 8 to 11, three characters. Both are cut to the line's length, and the test of to against
    // from keeps the unsigned subtraction from wrapping.
    const size_t to = where.end.line == where.begin.line ? std::min<size_t>(where.end.column - 1, line.size())
                                                         : line.size();
    return std::string(line.substr(from, to > from ? to - from : 0));
}

// Lives for one ReadToml call and refers to that call's arguments. It is filled by position there,
// so the order of the fields matters.
struct TomlReader {
    std::string_view text;
    const Values& values;
    const TomlRead& how;
    const std::string& fileName;
    std::string& error;
    std::vector<std::pair<uint32_t, std::string>> unknown;   // line, warning
    std::vector<std::pair<uint32_t, std::string>> problems;  // line, what could not be used

    // What Apply found wrong, and where (an item of a list has its own line).
    std::string wrong;
    // Points into the parsed document, so it is good only while that lives. Fail sets it together
    // with wrong, and Take reads both right after Apply returns false.
    const toml::node* wrongAt = nullptr;

    // The qualification is needed: inside the struct, the member's name hides the free function.
    std::string SourceText(const toml::source_region& where) const { return config::SourceText(text, where); }

    bool Fail(const toml::node& node, const Spec&, std::string_view expected) {
        wrong = fmt::format("must be {}", expected);
        wrongAt = &node;
        return false;
    }

    // A value the setting cannot take: the read fails, or with a list of problems the setting
    // keeps what it held and the problem is noted.
    bool Refuse(const Values::Value& v, const toml::node& node, const Held& before, const std::string& why) {
        const Spec& spec = *v.spec;
        if (!how.problems) {
            error = fmt::format("{}: {} {}", AtLine(fileName, node.source()), spec.key, why);
            return false;
        }
        // Restoring comes first, because the message below prints the field as the value that
        // stays.
        PutBack(v.ref, before);
        problems.emplace_back(node.source().begin.line,
                              fmt::format("{}: {} = {} {}; it stays {}", AtLine(fileName, node.source()),
                                          spec.key, SourceText(node.source()), why, TomlText(v.ref)));
        // True here means handled, not accepted: Walk goes on to the next key.
        return true;
    }

    // Apply, then the range and the caller's rule.
    bool Take(const Values::Value& v, const toml::node& node) {
        // Apply overwrites the field before the range and the caller's rule are tested, so the old
        // value must be copied first.
        const Held before = Keep(v.ref);
        if (!Apply(v, node)) return Refuse(v, *wrongAt, before, wrong);
        // Without a list of problems the caller checks the ranges itself, over the flags too.
        if (how.problems && !InRange(v))
            return Refuse(v, node, before, "must be " + RangeRule(*v.spec->range));
        // The rule finds the new value through v.ref, already stored. Its text in why becomes the
        // end of the message.
        std::string why;
        if (how.check && !how.check(v, why)) return Refuse(v, node, before, why);
        return true;
    }

    // The node as an integer: an integer, or with convertible types whatever toml++ converts
    // without loss (a whole float, a boolean).
    std::optional<int64_t> Integer(const toml::node& node) const {
        // Here 8470.0 gives 8470, while 8470.5 gives no value and is refused by the caller.
        if (how.types == TomlTypes::Convertible) return node.value<int64_t>();
        if (!node.is_integer()) return std::nullopt;
        return node.as_integer()->get();
    }

    // Stores the node in the field by the field's type. Each branch tests the node before it
    // assigns, so a node of the wrong type leaves the field untouched.
    bool Apply(const Values::Value& v, const toml::node& node) {
        const Spec& spec = *v.spec;
        return std::visit(
            [&](auto* target) -> bool {
                using T = std::remove_pointer_t<decltype(target)>;
                if constexpr (std::is_same_v<T, bool>) {
                    const std::optional<bool> b =
                        how.types == TomlTypes::Convertible
                            ? node.value<bool>()
                            : (node.is_boolean() ? std::optional<bool>(node.as_boolean()->get())
                                                 : std::nullopt);
                    if (!b) return Fail(node, spec, "true or false");
                    *target = *b;
                } else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, int64_t> ||
                                     std::is_same_v<T, std::optional<int64_t>>) {
                    const std::optional<int64_t> i = Integer(node);
                    if (!i) return Fail(node, spec, "an integer");
                    if constexpr (std::is_same_v<T, int>) {
                        // TOML integers have 64 bits; without this test the cast would turn
                        // 4294967297 into 1 instead of refusing it.
                        if (*i < INT_MIN || *i > INT_MAX) return Fail(node, spec, "a 32-bit integer");
                        *target = static_cast<int>(*i);
                    } else {
                        *target = *i;
                    }
                } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                    // An integer is taken for a number whichever TomlTypes is set, so 2 may stand
                    // for 2.0.
                    if (node.is_floating_point())
                        *target = static_cast<T>(node.as_floating_point()->get());
                    else if (node.is_integer())
                        *target = static_cast<T>(node.as_integer()->get());
                    else
                        return Fail(node, spec, "a number");
                } else if constexpr (std::is_same_v<T, std::string>) {
                    if (!node.is_string()) return Fail(node, spec, "a string");
                    *target = node.as_string()->get();
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    // A list of strings; one string alone is a list of one.
                    if (node.is_string()) {
                        *target = {node.as_string()->get()};
                        return true;
                    }
                    const toml::array* array = node.as_array();
                    if (!array) return Fail(node, spec, "a list of strings");
                    // Items gather here first, so a bad one halfway through leaves the old list
                    // whole.
                    std::vector<std::string> items;
                    for (const toml::node& item : *array) {
                        // Passing the item rather than the node makes the message name the item's
                        // own line in a long list.
                        if (!item.is_string()) return Fail(item, spec, "a list of strings");
                        if (!item.as_string()->get().empty()) items.push_back(item.as_string()->get());
                    }
                    *target = std::move(items);
                }
                return true;
            },
            v.ref);
    }

    // Visits one table; prefix is its dotted path, empty at the top. Under "window" the key
    // "width" becomes "window.width", the form the settings are listed by.
    bool Walk(const toml::table& tableNode, const std::string& prefix) {
        for (auto&& [key, node] : tableNode) {
            const std::string path =
                prefix.empty() ? std::string(key.str()) : prefix + "." + std::string(key.str());
            // Settings are looked up before sections, so a table standing where a setting belongs
            // is refused for its type and not reported as unknown.
            if (const Values::Value* v = values.Find(path)) {
                // Skipping before Take means the file's value is not even checked when a flag
                // overrides it.
                if (how.flags && Given(*how.flags, *v->spec)) continue;
                if (!Take(*v, node)) return false;
                continue;
            }
            // Only a table with some setting under it is entered. Any other gets a single warning
            // for the whole table, not one for each key inside.
            if (const toml::table* section = node.as_table(); section && values.IsSection(path)) {
                if (!Walk(*section, path)) return false;
                continue;
            }
            unknown.emplace_back(key.source().begin.line, fmt::format("{}: unknown setting '{}' ignored",
                                                                      AtLine(fileName, key.source()), path));
        }
        return true;
    }
};

}  // namespace

bool ReadToml(std::string_view text, const std::string& fileName, const Values& values, const TomlRead& how,
              std::string& error) {
    toml::table document;
    try {
        document = toml::parse(text, fileName);
    } catch (const toml::parse_error& e) {
        error = fmt::format("malformed {}, column {}: {}", AtLine(fileName, e.source()),
                            e.source().begin.column, e.description());
        // With a list of problems a syntax error counts as a finished read that set nothing, so
        // error is emptied and true returned.
        if (!how.problems) return false;
        how.problems->push_back(error + "; none of its settings are used");
        error.clear();
        return true;
    }
    TomlReader reader{text, values, how, fileName, error, {}, {}, {}, nullptr};
    // Leaving here drops the warnings gathered so far; how.unknown receives nothing from a failed
    // read.
    if (!reader.Walk(document, "")) return false;
    // Tables iterate by key; the warnings read better in the file's order.
    auto inFileOrder = [](std::vector<std::pair<uint32_t, std::string>>& lines,
                          std::vector<std::string>* out) {
        if (!out) return;
        // A stable sort keeps warnings about the same line in the order they were found.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [line, text] : lines) out->push_back(std::move(text));
    };
    inFileOrder(reader.unknown, how.unknown);
    inFileOrder(reader.problems, how.problems);
    return true;
}

bool ReadTomlFile(const std::filesystem::path& file, const Values& values, const TomlRead& how,
                  std::string& error) {
    std::string text;
    if (!ReadWholeFile(file, text, error)) {
        if (!how.problems) return false;
        how.problems->push_back(error + "; none of its settings are used");
        error.clear();
        return true;
    }
    return ReadToml(text, file.string(), values, how, error);
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    // The deleter closes the file on each way out, and unique_ptr does not call it when fopen
    // returned null.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        error = fmt::format("cannot open the settings file {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, got);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. Text read
    // before an error stays in text, so callers go by the return value.
    if (std::ferror(in.get())) {
        error = fmt::format("cannot read the settings file {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace bs::config
