#pragma once
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace bs {

class Image;
class Text;
class Texture;

// One player card of the pre-match screen: the player's name, the chosen dancer's picture and
// the player's social-network picture (downloaded).
class CharPrepUIS : public Behaviour {
public:
    Text* nameT = nullptr;
    Image* userPictImg = nullptr;
    Image* charFbImg = nullptr;
    // The social network's graph endpoint; the picture is at endpoint/<user id>/picture?type=normal.
    std::string graphUrl;

    void SetName(const std::string& val);
    void SetFbPict(const std::string& val);
    Routine GetPictUser(std::string val);
    void SetPict(int val);
    std::string GetName() const;
    std::shared_ptr<Texture> GetPict() const;

    // graphUrl/<id>/picture?type=normal. The id comes from the other client, so it stays one
    // path segment whatever it holds (anything but letters, digits and -_. is escaped).
    static std::string PictureUrl(const std::string& graphUrl, const std::string& id);
};

}  // namespace bs
