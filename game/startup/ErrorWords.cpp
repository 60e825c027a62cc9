/*
 * Turns a backend error report into a message for the player and a hint whether to retry. Of tests
 * the report's code against groups in order and the first match wins; a report no group takes
 * shows the backend's own message, tidied by Sentence.
 */
#include "startup/ErrorWords.h"

#include <cctype>
#include <cstring>

#include "engine/core/Log.h"
#include "protocol/ErrorCode.h"
#include "protocol/ErrorReport.h"

namespace bs {

namespace {
bool Is(const ErrorReport& e, const char* code) {
    return e.code == code;
}
}  // namespace

// "name taken " becomes "Name taken."; a message of only spaces comes back empty, which Of
// replaces with a general text. The unsigned char casts matter because the cctype functions are
// undefined for negative values.
std::string ErrorWords::Sentence(std::string message) {
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    if (message.empty()) return message;
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    const char last = message.back();
    if (last != '.' && last != '!' && last != '?') message += '.';
    return message;
}

ErrorWords ErrorWords::Of(const ErrorReport& e) {
    ErrorWords w;
    w.details = e.code;
    // Ids shorter than eight characters are kept whole.
    if (!e.requestId.empty()) w.details += " · request " + e.requestId.substr(0, 8);
    // Order matters: any status of 500 or more counts as server trouble before the sign-in codes
    // are looked at.
    if (Is(e, ErrorCode::Unreachable)) {
        w.text = "The game server can't be reached right now. Check your connection, then try again.";
        w.canRetry = true;
    } else if (Is(e, ErrorCode::ServerBusy) || Is(e, ErrorCode::StorageUnavailable) ||
               Is(e, ErrorCode::Internal) || Is(e, ErrorCode::BadAnswer) || Is(e, ErrorCode::NoRoomServer) ||
               Is(e, ErrorCode::SocialUnavailable) || e.status >= 500) {
        w.text = "The game server is having trouble right now. Please try again in a moment.";
        w.canRetry = true;
    } else if (Is(e, ErrorCode::NotSignedIn) || Is(e, ErrorCode::TicketExpired) ||
               Is(e, ErrorCode::AccountNotFound)) {
        // canRetry stays false here and below, as the same request would fail again.
        w.text = "You are no longer signed in. Restart the game to sign in again.";
    } else if (Is(e, ErrorCode::SocialTokenRefused)) {
        w.text = "Your sign-in was not accepted. Please sign in again.";
    } else {
        // The backend's own sentence says what was wrong with the player's request (a name
        // taken, too few coins, a used coupon); sending it again would not change the answer.
        w.text = Sentence(e.message);
        if (w.text.empty()) w.text = "That didn't work. Please try again later.";
    }
    return w;
}

std::string ErrorWords::Logged(const ErrorReport& error) {
    Log::Warn("{}", error.Report());
    return Of(error).text;
}

}  // namespace bs
