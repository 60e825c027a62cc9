#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bs::config {

// Where one setting's value lives, by its type: the kinds of value a setting can hold.
using Ref = std::variant<bool*, int*, int64_t*, float*, double*, std::string*, std::optional<int64_t>*,
                         std::vector<std::string>*>;

// The values a number may take, both ends included; an end left out is open.
struct Range {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
};
inline Range AtLeast(double low) {
    return Range{low, std::numeric_limits<double>::infinity()};
}

// One setting as a table declares it: its key in the TOML file ("section.name", or "name" at the
// top), its command-line flag (empty: "--section-name", made from the key), the help line --help
// prints, and for a number the range it must keep.
struct Spec {
    std::string_view key;
    std::string_view flag;
    std::string_view help;
    std::optional<Range> range;

    std::string Flag() const;
    // "window.width (--width)", for messages about a value.
    std::string Describe() const;
};

// "--backend-max-body-bytes" for "backend.max_body_bytes".
std::string FlagOfKey(std::string_view key);

// Settings bound to the objects that hold them, in order: what a file and a command line are
// read into, what --help lists and what the writer writes from. One list may hold the settings of
// several structs (the engine's and the game's, read from one file).
class Values {
public:
    struct Value {
        const Spec* spec;
        Ref ref;
    };

    void Add(const Spec& spec, Ref ref) { list.push_back({&spec, ref}); }
    void Append(const Values& more);
    // Each section's settings together, the sections in the order they first come, so that the
    // settings of two tables list as one.
    void GroupBySection();
    // Moves the setting of key to stand just before that of anchor (nothing when either is
    // missing): a layer's setting listed where it belongs among another table's.
    void PlaceBefore(std::string_view key, std::string_view anchor);

    const std::vector<Value>& All() const { return list; }
    const Value* Find(std::string_view key) const;
    // Whether some setting's key lies under this one ("window" for "window.width").
    bool IsSection(std::string_view path) const;

private:
    std::vector<Value> list;
};

// The value as --help shows it: lists joined by commas, an unset number as "".
std::string ShownText(const Ref& ref);
// The value as TOML writes it: true, 12, 0.5, "text", ["A", "B"]; "" for an unset number.
std::string TomlText(const Ref& ref);
// Whether the value keeps its setting's range (NaN is outside every range; a text, a list or a
// setting without a range always does).
bool InRange(const Values::Value& value);
// "between 1 and 16384", "at least 0": the rule of a range in words.
std::string RangeRule(const Range& range);
// False with "window.width (--width) must be between 1 and 16384, not 0" for the first value
// outside its range.
bool CheckRanges(const Values& values, std::string& error);

// A copy of the value a Ref points at, to put back when a new one cannot be used.
using Held = std::variant<bool, int, int64_t, float, double, std::string, std::optional<int64_t>,
                          std::vector<std::string>>;
Held Keep(const Ref& ref);
void PutBack(const Ref& ref, const Held& held);

// The settings of a struct S, one entry a setting, in the order --help lists them. The struct's
// own member initialisers are the defaults.
//
//   static const config::Table<Settings> table({
//       {"window.width", "--width", "Window width in pixels", &Settings::windowWidth, config::Range{1,
//       16384}},
//   });
template <class S>
class Table {
public:
    struct Entry {
        Spec spec;
        std::function<Ref(S&)> at;

        // field: a member pointer (&S::width), or a callable giving the field of an S when it
        // lies in a member struct ([](S& s) -> auto& { return s.storage.kind; }).
        template <class Field>
        Entry(std::string_view key, std::string_view flag, std::string_view help, Field field,
              std::optional<Range> range = std::nullopt)
            : spec{key, flag, help, range}, at([field](S& s) -> Ref { return &std::invoke(field, s); }) {}
    };

    Table(std::initializer_list<Entry> list) : entries(list) {}

    const std::vector<Entry>& Entries() const { return entries; }

    // Every setting of s, bound to its fields.
    Values Bind(S& s) const {
        Values values;
        for (const Entry& e : entries) values.Add(e.spec, e.at(s));
        return values;
    }

    const Spec* Find(std::string_view key) const {
        for (const Entry& e : entries)
            if (e.spec.key == key) return &e.spec;
        return nullptr;
    }
    // The entry of a field: the one whose field is the member's in a probe object.
    template <class T>
    const Spec* Find(T S::*member) const {
        const Ref wanted = &(probe.*member);
        for (const Entry& e : entries)
            if (e.at(probe) == wanted) return &e.spec;
        return nullptr;
    }
    template <class T>
    std::string Describe(T S::*member) const {
        const Spec* spec = Find(member);
        return spec ? spec->Describe() : std::string("a setting");
    }

private:
    std::vector<Entry> entries;
    mutable S probe{};
};

}  // namespace bs::config
