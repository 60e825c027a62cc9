/*
 * Picks the name and picture that stand for a player, falling back to ones derived from the
 * backend id when there is no name or social picture. PictureId and GuestPictureOf are a pair: one
 * writes the seed into a guest's id, the other reads it back to rebuild the same picture.
 */
#include "startup/PlayerIdentity.h"

#include <fmt/format.h>

#include "engine/core/Texture.h"
#include "profile/GlobalVarS.h"
#include "profile/GuestPicture.h"
#include "protocol/StandInName.h"

namespace bs {

std::string PlayerIdentity::ShownName(const GlobalVarS& g) {
    return StandInName::Shown(g.userName, g.backendID);
}

std::string PlayerIdentity::AnnouncedName(const GlobalVarS& g, const std::string& roomName) {
    // A room name that is blank or merely repeats the backend id does not count as a name.
    if (StandInName::IsBlank(roomName) || roomName == g.backendID) return ShownName(g);
    return roomName;
}

std::shared_ptr<Texture> PlayerIdentity::Picture(const GlobalVarS& g) {
    // A guest, or a social picture that did not come.
    if (g.pictSp && !g.pictSp->Empty()) return g.pictSp;
    return GuestPicture::For(StandInName::Seed(g.backendID));
}

std::string PlayerIdentity::PictureId(const GlobalVarS& g) {
    if (!g.fbID.empty()) return g.fbID;
    return fmt::format("{}{:08x}", guestMarker, StandInName::Seed(g.backendID));
}

std::shared_ptr<Texture> PlayerIdentity::GuestPictureOf(const std::string& pictureId) {
    if (pictureId.empty()) return GuestPicture::For(0);
    // Without the marker it is no guest's id, so the caller gets null instead of a picture.
    if (pictureId.rfind(guestMarker, 0) != 0) return nullptr;
    const std::string hex = pictureId.substr(std::char_traits<char>::length(guestMarker));
    uint32_t seed = 0;
    // Reads at most eight lowercase hex digits, which fit 32 bits: "0000001f" gives 1 * 16 + 15 =
    // 31. Another character gives the picture of seed 0.
    for (char c : hex.substr(0, 8)) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) return GuestPicture::For(0);
        seed = seed * 16 + static_cast<uint32_t>(v);
    }
    return GuestPicture::For(seed);
}

std::string PlayerIdentity::Readable(const std::string& name) {
    return StandInName::Shown(name, "");
}

}  // namespace bs
