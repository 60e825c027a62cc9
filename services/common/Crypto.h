#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace bs {

// The few primitives the services need, from OpenSSL.
class Crypto {
public:
    // Hex text of n bytes from the operating system's random source.
    static std::string RandomHex(size_t bytes);
    static std::string Sha256Hex(std::string_view data);
    // Comparison whose time does not depend on where the texts differ.
    static bool SameText(std::string_view a, std::string_view b);
};

}  // namespace bs
