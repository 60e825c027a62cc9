#pragma once
#include <memory>
#include <string>

namespace bs {

class GlobalVarS;
class Texture;

// How a player is shown to everyone: the display name or the stand-in drawn from the account
// ("Player 4821"), never the account id; the social-network picture or, for a guest, the
// generated one. The two-player start sends the name and a picture id; a guest's picture id is
// the marker plus the digest the picture is drawn from, so the other client draws the same one.
struct PlayerIdentity {
    static constexpr const char* guestMarker = "guest:";

    static std::string ShownName(const GlobalVarS& g);
    // The name the two-player start announces: the room's (the backend signed it into the room
    // token), unless the room knows the player only by account id, which is never shown.
    static std::string AnnouncedName(const GlobalVarS& g, const std::string& roomName);
    static std::shared_ptr<Texture> Picture(const GlobalVarS& g);
    // The social-network id, or guestMarker and the digest in hex.
    static std::string PictureId(const GlobalVarS& g);
    // The generated picture a guest's picture id names; null for a social-network id.
    static std::shared_ptr<Texture> GuestPictureOf(const std::string& pictureId);
    // A name as it came from another client: blank is shown as the plain stand-in.
    static std::string Readable(const std::string& name);
};

}  // namespace bs
