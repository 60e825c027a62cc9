/*
 * Turns the settings of a Values list into CLI11 options that write through each setting's Ref.
 * AddFlags has to run before the app parses, and Given answers afterwards, finding the option
 * again by the same Spec::Flag() name. The options keep raw pointers to the fields, so the objects
 * behind the Refs must outlive the parse.
 */
#include "config/SettingsFlags.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <type_traits>

namespace bs::config {

namespace {

// CLI11 saturates out-of-range 64-bit values instead of refusing them.
const CLI::Validator kInt64(
    [](std::string& text) -> std::string {
        int64_t v = 0;
        const char* end = text.data() + text.size();
        // from_chars stops at the first character it cannot use, so "12x" leaves ptr short of end
        // and is refused; 9223372036854775808 is one past the largest value and sets ec. An empty
        // return is how a CLI11 validator accepts.
        const auto result = std::from_chars(text.data(), end, v);
        if (result.ec != std::errc() || result.ptr != end) return "'" + text + "' is not a 64-bit integer";
        return {};
    },
    "");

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

void AddFlags(CLI::App& app, const Values& values, const FlagStyle& style) {
    for (const Values::Value& v : values.All()) {
        const std::string flag = v.spec->Flag();
        const std::string help =
            style.keyInHelp ? fmt::format("{} [{}]", v.spec->help, v.spec->key) : std::string(v.spec->help);
        std::visit(
            [&](auto* value) {
                using T = std::remove_pointer_t<decltype(value)>;
                CLI::Option* option = nullptr;
                if constexpr (std::is_same_v<T, bool>) {
                    option = app.add_flag(flag, *value, help);
                } else if constexpr (std::is_same_v<T, std::optional<int64_t>>) {
                    // The function runs only when the flag is given, so an unset optional
                    // otherwise stays unset.
                    option = app.add_option_function<int64_t>(
                                    flag, [value](const int64_t& given) { *value = given; }, help)
                                 ->check(kInt64);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    option = app.add_option(flag, *value, help)->check(kInt64);
                } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    // Assigning replaces the default list; items from the command line are not
                    // added to it.
                    option = app.add_option_function<std::vector<std::string>>(
                                    flag,
                                    [value](const std::vector<std::string>& given) {
                                        *value = given;
                                        std::erase(*value, std::string());
                                    },
                                    help)
                                 ->delimiter(',');
                } else {
                    // int, float, double and text land here and leave the conversion to CLI11.
                    option = app.add_option(flag, *value, help);
                }
                if (!std::is_same_v<T, bool> || style.boolDefaults) option->default_str(ShownText(v.ref));
                option->type_name(TypeName<T>());
                if (!style.group.empty()) option->group(style.group);
            },
            v.ref);
    }
}

bool Given(const CLI::App& app, const Spec& spec) {
    const CLI::Option* option = app.get_option_no_throw(spec.Flag());
    // A null option means no flag of that name was added, which counts as not given.
    return option && option->count() > 0;
}

}  // namespace bs::config
