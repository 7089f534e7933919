#pragma once

#include <string>

namespace tarvelo {

// "4.5 (Compatibility Profile) Mesa 22.3.6 — llvmpipe (LLVM 15.0.6, 256 bits)": the current
// context's version and renderer, for the about box and for bug reports. "" without a context.
std::string glVersionText();

}  // namespace tarvelo
