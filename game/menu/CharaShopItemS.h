#pragma once
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Texture.h"

namespace bs {

class Button;
class Engine;
class Image;
class Text;

// One dancer offer of the shop's character page: portrait, name, price with the coin icon and
// a buy button; an owned dancer shows "OWNED" instead of the price and button, one for sale a
// padlock on its portrait.
class CharaShopItemS : public Behaviour {
public:
    static constexpr const char* templateName = "Menu/CharaShopItem";

    Text* nameT = nullptr;
    Image* img = nullptr;
    Node* priceCont = nullptr;  // its first child holds the price text
    Button* buyBtn = nullptr;
    Node* ownedMark = nullptr;  // "OWNED", shown once the buy button is hidden
    Node* lockMark = nullptr;   // the padlock over the portrait of a dancer for sale
    std::string id;
    int price = 0;  // stays 0 for an owned dancer

    Button* GetBtn() const { return buyBtn; }
    const std::string& GetID() const { return id; }
    int GetPrice() const { return price; }
    void SetID(const std::string& val) { id = val; }
    void SetName(const std::string& val);
    void SetImg(std::shared_ptr<Texture> pict);
    // 0 hides the price display and keeps price as it is; any other value is stored and shown.
    void SetPrice(int val);
    // The owned look: no buy button, "OWNED", no padlock.
    void ShowOwned(bool owned);
    // With the balance given: a price the player can pay shows a bright "BUY"; one they cannot a
    // dimmed button that says how many coins are missing ("NEED 300 MORE"). It stays pressable,
    // so a press still gets the refusal.
    void ShowAffordable(int balance);
    bool IsShownAffordable() const { return shownAffordable; }
    std::string BuyCaption() const;

    // Registers the offer's template (a 320x470 glass card) with the engine once.
    static void RegisterTemplate(Engine& engine);

private:
    bool shownAffordable = true;
    int shownBalance = -1;
};

}  // namespace bs
