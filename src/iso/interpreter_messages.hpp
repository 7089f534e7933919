#pragma once

#include <string>

namespace tarvelo {

// Wording of the numbered texts that the interpreters, the runs and the simulation tree
// show. The language tables do not hold these numbers, so this is their only wording;
// an unknown number gives "".
std::string interpreterMessage(int id);

}  // namespace tarvelo
