#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo {

// An OpenGL 2.1 compatibility context that draws into memory, with no display at all (Mesa's
// OSMesa): the drawing tests and the pictures of a headless run use it. Only one is current
// at a time in a thread.
class OffscreenContext {
 public:
  OffscreenContext(int width, int height);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // False, with the reason in error(), when no context could be made.
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Makes it current again (after another context was).
  bool makeCurrent();
  // Waits for the drawing, then gives the colour at (x, y), y counted from the top, as
  // 0xRRGGBB.
  uint32_t pixel(int x, int y);
  // The picture, rows from the top, RGBA bytes.
  std::vector<uint8_t> rgba();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_;
  int height_;
  bool ok_ = false;
  std::string error_;
};

}  // namespace tarvelo
