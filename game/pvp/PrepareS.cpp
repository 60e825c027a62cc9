#include "pvp/PrepareS.h"

namespace bs {

namespace {
bool IsCard(int i) {
    return i >= 0 && i < PrepareS::cardCount;
}
}  // namespace

void PrepareS::SetName(int i, std::string val) {
    if (IsCard(i)) names[static_cast<size_t>(i)] = std::move(val);
}

void PrepareS::SetPict(int i, std::shared_ptr<Texture> val) {
    if (IsCard(i)) picts[static_cast<size_t>(i)] = std::move(val);
}

std::string PrepareS::GetName(int i) const {
    return IsCard(i) ? names[static_cast<size_t>(i)] : std::string();
}

std::shared_ptr<Texture> PrepareS::GetPict(int i) const {
    return IsCard(i) ? picts[static_cast<size_t>(i)] : nullptr;
}

}  // namespace bs
