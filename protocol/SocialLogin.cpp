/*
 * Turns the social login request into JSON and back; reading bounds titleId at 64 and accessToken
 * at 4096 and passes false as the fallback for createAccount.
 */
#include "protocol/SocialLogin.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json SocialLogin::Request::ToJson() const {
    return {{"titleId", titleId}, {"accessToken", accessToken}, {"createAccount", createAccount}};
}

SocialLogin::Request SocialLogin::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.titleId = r.String("titleId", 64);
    q.accessToken = r.String("accessToken", 4096);
    q.createAccount = r.Bool("createAccount", false);
    return q;
}

}  // namespace bs
