#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bs {

// UTF-8 text read as Unicode (utf8proc): code points, their categories, and the folded form in
// which texts that read the same compare equal.
class UnicodeText {
public:
    // The code points of UTF-8 text; nullopt when it is not valid UTF-8.
    static std::optional<std::u32string> Decode(std::string_view utf8);
    static std::string Encode(std::u32string_view text);
    // Code points of UTF-8 text; -1 when it is not valid UTF-8.
    static int64_t Length(std::string_view utf8);
    // NFKC with case folding: "Ａｌｉｃｅ", "ALICE" and "alice" all give "alice". Text that is
    // not valid UTF-8 comes back as it is.
    static std::string Fold(std::string_view utf8);

    // A space separator: ' ', no-break space, ideographic space and the like.
    static bool IsSpace(char32_t c);
    // A control (C0, C1), format (soft hyphen, zero-width and direction marks) or line or
    // paragraph separator character: none of them belongs in a name.
    static bool IsControl(char32_t c);
};

}  // namespace bs
