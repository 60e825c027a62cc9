#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bs {

// The backend's pass for the room service: "bsrt1.<payload>.<signature>", both parts base64url
// without padding. The payload is JSON {"pid":player id,"app":room service application id,
// "iat":issued,"exp":expires (seconds since the epoch),"nonce":random hex,"name":display name};
// the signature is HMAC-SHA256 with the shared token secret over "bsrt1." followed by the
// payload part. The name came later: a token without it reads with an empty name.
class RealtimeToken {
public:
    enum class Check { Valid, Malformed, BadSignature, Expired, WrongApplication, WrongPlayer, NotYetValid };

    struct Claims {
        std::string playerId;
        std::string applicationId;
        int64_t issuedAt = 0;
        int64_t expiresAt = 0;
        std::string nonce;
        std::string name;  // the player's display name, what rooms call the player
    };

    static std::string Issue(const Claims& claims, std::string_view secret);

    // Checks the signature first, then the application, the player and the time. A token issued
    // a little in the future (clock skew between machines) is accepted up to skewSeconds.
    static Check Verify(std::string_view token, std::string_view secret, std::string_view applicationId,
                        std::string_view playerId, int64_t nowSeconds, Claims* claims = nullptr,
                        int64_t skewSeconds = 30);

    static const char* Describe(Check c);
};

}  // namespace bs
