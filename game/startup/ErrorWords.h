#pragma once
#include <string>

namespace bs {

struct ErrorReport;

// A backend failure in the game's words: what happened and what the player can do, without
// codes, statuses, addresses or request ids (those go to the log).
struct ErrorWords {
    std::string text;       // one or two sentences for the player
    bool canRetry = false;  // sending the same request again may well succeed
    std::string details;    // "Code · request 1a2b3c4d", small print for support

    static ErrorWords Of(const ErrorReport& error);
    // Of(error).text, with the whole report written to the log, for a screen that shows the
    // failure in its own place.
    static std::string Logged(const ErrorReport& error);
    // The backend's one-sentence message as a sentence: a capital first letter and a full stop.
    static std::string Sentence(std::string message);
};

}  // namespace bs
