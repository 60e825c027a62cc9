#pragma once
#include <map>
#include <stdexcept>
#include <string>

namespace bs {

// A refusal of the domain: the HTTP status, the stable code and the sentence the player reads.
// The handler adds the operation and the request id to make the full report.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, const char* code, std::string message,
             std::map<std::string, std::string> details = {})
        : std::runtime_error(message),
          status(status),
          code(code),
          message(std::move(message)),
          details(std::move(details)) {}

    int status;
    const char* code;
    std::string message;
    std::map<std::string, std::string> details;
};

}  // namespace bs
