#pragma once

#include <cstdint>

#include "base/text_table.hpp"
#include "ports/ui_port.hpp"
#include "tools/magazine.hpp"

namespace tarvelo {

// Mounts tool T of the magazine (0 unmounts). False, with a status text, when the slot does
// not exist or is empty; the mounted tool is then unchanged.
bool Changer_Outil(Magazine& magazine, UiPort& ui, const TextTable& texts, int32_t T);

}  // namespace tarvelo
