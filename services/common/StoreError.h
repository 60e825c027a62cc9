#pragma once
#include <stdexcept>
#include <string>

namespace bs {

// A failure of the store itself (not a refusal of the domain).
class StoreError : public std::runtime_error {
public:
    enum class Kind {
        Constraint,   // a unique or check constraint refused the write
        Conflict,     // the transaction lost a race and may be run again
        Unavailable,  // the store cannot be reached or is shutting down
        Other
    };
    StoreError(Kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
    Kind kind;
};

}  // namespace bs
