/*
 * Reads a whole file into memory and accepts it only if it is valid UTF-8. Load turns a content
 * name into a path and LoadFile does the work: it clears the old state, reads into a local string
 * and sets text and loaded at the very end. A failed load therefore leaves an empty text and a
 * message in error.
 */
#include "engine/core/TextResource.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/Paths.h"

namespace bs {

namespace {

// Byte offset of the first malformed sequence, or npos when the text is valid UTF-8
// (no overlong forms, no surrogates, nothing past U+10FFFF).
size_t FirstInvalidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (i + len > n) return i;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Indexed by sequence length. C0 80 decodes to 0, below the 0x80 a two-byte form must
        // reach, so it is rejected as overlong.
        static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < smallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace

TextResource TextResource::FromText(std::string text, std::string name) {
    TextResource r;
    r.text = std::move(text);
    r.path = std::move(name);
    r.loaded = true;
    return r;
}

bool TextResource::Load(std::string_view relativeName) {
    return LoadFile(Paths::ContentFile(relativeName));
}

bool TextResource::LoadFile(const std::filesystem::path& file) {
    path = file;
    text.clear();
    error.clear();
    loaded = false;

    std::error_code ec;
    // On some systems a directory opens for reading and fails only at the first read, so it is
    // caught here with a clearer message.
    if (std::filesystem::is_directory(file, ec)) {
        error = fmt::format("cannot read {}: it is a directory", file.string());
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        error = fmt::format("cannot open {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    std::string content;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) content.append(buffer, got);
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    if (std::ferror(in.get())) {
        error = fmt::format("cannot read {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    const size_t bom = content.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    content.erase(0, bom);
    if (const size_t bad = FirstInvalidUtf8(content); bad != std::string_view::npos) {
        // The mark was cut off before the check, so bom is added back: position 5 in the text is
        // byte 8 of a file that had one.
        error = fmt::format("{} is not valid UTF-8 text (byte {})", file.string(), bad + bom);
        return false;
    }
    text = std::move(content);
    loaded = true;
    return true;
}

}  // namespace bs
