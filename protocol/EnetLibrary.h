#pragma once

namespace bs {

// ENet's process-wide set-up, held by every host (server or client link) for its lifetime:
// the first holder initialises the library, the last one out tears it down.
class EnetLibrary {
public:
    EnetLibrary();  // throws std::runtime_error when ENet cannot start
    ~EnetLibrary();
    EnetLibrary(const EnetLibrary&) = delete;
    EnetLibrary& operator=(const EnetLibrary&) = delete;
};

}  // namespace bs
