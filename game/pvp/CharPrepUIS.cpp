/*
 * Fills one player card with the name, the dancer's picture and the social picture. SetFbPict
 * shows a guest's picture at once and otherwise starts GetPictUser, which downloads from
 * PictureUrl and sets the image when the answer arrives. Widgets that are not wired are skipped.
 */
#include "pvp/CharPrepUIS.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/HttpClient.h"
#include "profile/ListCharacter.h"
#include "startup/PlayerIdentity.h"

namespace bs {

void CharPrepUIS::SetName(const std::string& val) {
    if (nameT) nameT->text = PlayerIdentity::Readable(val);
}

std::string CharPrepUIS::GetName() const {
    return nameT ? nameT->text : std::string();
}

void CharPrepUIS::SetFbPict(const std::string& val) {
    // A guest has no social picture: the one drawn from their account is shown at once.
    if (auto guest = PlayerIdentity::GuestPictureOf(val)) {
        if (charFbImg) charFbImg->picture = std::move(guest);
        return;
    }
    StartRoutine(GetPictUser(val));
}

std::string CharPrepUIS::PictureUrl(const std::string& graphUrl, const std::string& id) {
    std::string out;
    for (unsigned char c : id) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            // Two hex digits per byte: '/' is 0x2F and becomes %2F, so it cannot start a new path
            // segment.
            static constexpr char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out == "." || out == "..") out = "%2E" + out.substr(1);
    return graphUrl + "/" + out + "/picture?type=normal";
}

// val is taken by value because the routine outlives the call that started it; a reference could
// dangle after the co_await.
Routine CharPrepUIS::GetPictUser(std::string val) {
    HttpResponse answer = co_await Download(PictureUrl(graphUrl, val));
    auto picture = Texture::FromImageBytes(answer.body, "player picture");
    Log::Info("card picture of {}: {}x{}", val, picture->width, picture->height);
    // No image came (no such user, the network down): the generated picture, not a blank square.
    if (picture->Empty()) picture = PlayerIdentity::GuestPictureOf("");
    if (charFbImg) charFbImg->picture = picture;
}

void CharPrepUIS::SetPict(int val) {
    const ListCharacter* list = ListCharacter::Instance;
    // An index outside the catalog leaves the picture already on the card.
    if (!userPictImg || !list || val < 0 || static_cast<size_t>(val) >= list->DtCharacterList.size()) return;
    userPictImg->picture = list->DtCharacterList[static_cast<size_t>(val)]._pictSprite;
}

std::shared_ptr<Texture> CharPrepUIS::GetPict() const {
    return charFbImg ? charFbImg->picture : nullptr;
}

}  // namespace bs
