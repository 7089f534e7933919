#pragma once

#include <cstdint>

namespace tarvelo {

struct Session;

// Mounts tool T of the magazine (0 unmounts). False, with a status text, when the slot does
// not exist or is empty; the mounted tool is then unchanged.
bool Changer_Outil(Session& session, int32_t T);

}  // namespace tarvelo
