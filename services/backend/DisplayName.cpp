/*
 * Decides whether a display name is acceptable and which form of it is compared for uniqueness,
 * working on decoded code points so that lengths and spaces are not judged by bytes.
 */
#include "services/backend/DisplayName.h"

#include <fmt/format.h>

#include <algorithm>

#include "protocol/ErrorCode.h"
#include "protocol/UpdateDisplayName.h"
#include "services/backend/ApiError.h"
#include "services/common/UnicodeText.h"

namespace bs {

namespace {

std::u32string Trimmed(const std::u32string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), UnicodeText::IsSpace);
    auto last = std::find_if_not(text.rbegin(), text.rend(), UnicodeText::IsSpace).base();
    // For text of spaces only, first is the end and last the beginning, so the comparison avoids
    // building a string from a reversed range.
    return first < last ? std::u32string(first, last) : std::u32string();
}

}  // namespace

void DisplayName::Check(const std::string& name) {
    auto cps = UnicodeText::Decode(name);
    if (!cps) throw ApiError(400, ErrorCode::NameInvalid, "the name is not valid text (UTF-8)");
    if (std::any_of(cps->begin(), cps->end(), UnicodeText::IsControl))
        throw ApiError(
            400, ErrorCode::NameInvalid,
            "the name holds a line break, a control character or an invisible formatting character");
    if (Trimmed(*cps).empty()) throw ApiError(400, ErrorCode::NameInvalid, "the name is empty");
    // Counts the name as typed, with the spaces around it: " ab" has 3 characters here although
    // its key is "ab".
    const size_t chars = cps->size();
    if (chars < UpdateDisplayName::minChars || chars > UpdateDisplayName::maxChars)
        throw ApiError(400, ErrorCode::NameInvalid,
                       fmt::format("a name must have from {} to {} characters; \"{}\" has {}",
                                   UpdateDisplayName::minChars, UpdateDisplayName::maxChars, name, chars),
                       {{"name", name}});
}

std::string DisplayName::Key(const std::string& name) {
    auto cps = UnicodeText::Decode(name);
    // Undecodable text cannot be folded, so it serves as its own key; Check is what rejects it.
    if (!cps) return name;
    return UnicodeText::Fold(UnicodeText::Encode(Trimmed(*cps)));
}

}  // namespace bs
