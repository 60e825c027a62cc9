/*
 * Thin wrappers over OpenSSL that give random bytes and digests as lowercase hex, two characters
 * per byte, and compare texts in constant time.
 */
#include "services/common/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace bs {

namespace {

std::string Hex(const unsigned char* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out(n * 2, '0');
    // High half first: the byte 0xA7 becomes 'a' (10) and then '7'.
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string Crypto::RandomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1)
        throw std::runtime_error("the random source failed");
    return Hex(buf.data(), buf.size());
}

std::string Crypto::Sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    return Hex(md, len);
}

bool Crypto::SameText(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp needs equal lengths, so the sizes are compared first; texts of different
    // length answer at once.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace bs
