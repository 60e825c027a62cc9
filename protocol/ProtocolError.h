#pragma once
#include <stdexcept>
#include <string>

namespace bs {

// A request body that does not have the shape its operation needs: which field, and what is
// wrong with it, in words a player or support can act on.
class ProtocolError : public std::runtime_error {
public:
    ProtocolError(std::string field, std::string problem)
        : std::runtime_error(field.empty() ? problem : field + ": " + problem),
          field(std::move(field)),
          problem(std::move(problem)) {}

    std::string field;  // empty when the body as a whole is wrong
    std::string problem;
};

}  // namespace bs
