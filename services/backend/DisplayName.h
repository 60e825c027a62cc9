#pragma once
#include <string>

namespace bs {

// The rules of display names, read as Unicode: what a name may hold and when two names are one.
class DisplayName {
public:
    // ApiError 400 NameInvalid when the name is not UTF-8, empty or only spaces (of any kind),
    // holds a control or format character, or has fewer than 3 or more than 25 characters
    // (code points). A name is stored as it was typed.
    static void Check(const std::string& name);
    // The form uniqueness is decided on: without the spaces around it, case and compatibility
    // forms folded (NFKC_Casefold), so "Ａｌｉｃｅ" and "alice " are one name.
    static std::string Key(const std::string& name);
};

}  // namespace bs
