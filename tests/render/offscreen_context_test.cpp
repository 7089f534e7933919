#include "render/offscreen_context.hpp"

#include "render/gl_info.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace tarvelo {
namespace {

// The drawing tests stand on this: a context with no display, its picture read back the
// right way up.
TEST(OffscreenContext, DrawsAndReadsBackTopDown) {
  OffscreenContext context(64, 32);
  ASSERT_TRUE(context.ok()) << context.error();
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_NE(std::string(version).find("Compatibility"), std::string::npos) << version;
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The upper half red: with the default projection y = 0..1 is the top half.
  glColor3f(1, 0, 0);
  glRectf(-1, 0, 1, 1);
  EXPECT_EQ(context.pixel(10, 2), 0xFF0000u);
  EXPECT_EQ(context.pixel(10, 29), 0x0000FFu);
  EXPECT_NE(glVersionText().find("Mesa"), std::string::npos) << glVersionText();
}

}  // namespace
}  // namespace tarvelo
