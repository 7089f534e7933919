/*
 * Joins the current context's version and renderer strings; glGetString returns null when no
 * context is current.
 */
#include "render/gl_info.hpp"

#include <GL/gl.h>

namespace tarvelo {

std::string glVersionText() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!version) return "";
  std::string text = version;
  if (renderer) text += std::string(" — ") + renderer;
  return text;
}

}  // namespace tarvelo
