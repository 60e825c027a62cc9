/*
 * Converts between UTF-8 and code points and classifies characters, with utf8proc doing the
 * Unicode work. Length relies on Decode for validation, while Fold hands the bytes straight to the
 * library and has its own fallback.
 */
#include "services/common/UnicodeText.h"

#include <utf8proc.h>

#include <cstdlib>

namespace bs {

std::optional<std::u32string> UnicodeText::Decode(std::string_view utf8) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(utf8.size());
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(utf8.size());
    while (left > 0) {
        utf8proc_int32_t c = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &c);
        // Stops at the first bad sequence, and no partial text is returned. A step of 0 must end
        // here too, or the loop would not advance.
        if (n <= 0 || c < 0) return std::nullopt;
        out.push_back(static_cast<char32_t>(c));
        p += n;
        left -= n;
    }
    return out;
}

std::string UnicodeText::Encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    utf8proc_uint8_t bytes[4];
    for (char32_t c : text) {
        utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
        // n is 0 for a value above 0x10FFFF, which therefore adds nothing to the output.
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out;
}

int64_t UnicodeText::Length(std::string_view utf8) {
    auto cps = Decode(utf8);
    return cps ? static_cast<int64_t>(cps->size()) : -1;
}

std::string UnicodeText::Fold(std::string_view utf8) {
    utf8proc_uint8_t* folded = nullptr;
    // The options of utf8proc_NFKC_Casefold, for text with a length instead of a terminator.
    auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT |
                                                  UTF8PROC_CASEFOLD | UTF8PROC_IGNORE);
    utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                      static_cast<utf8proc_ssize_t>(utf8.size()), &folded, options);
    if (n < 0 || !folded) return std::string(utf8);
    std::string out(reinterpret_cast<const char*>(folded), static_cast<size_t>(n));
    // utf8proc_map allocates the result with malloc, and the caller has to free it.
    std::free(folded);
    return out;
}

// Tab and newline are not in this category: they are controls, so IsControl reports them.
bool UnicodeText::IsSpace(char32_t c) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
}

bool UnicodeText::IsControl(char32_t c) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            return true;
        default:
            return false;
    }
}

}  // namespace bs
