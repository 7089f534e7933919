/*
 * Creates an OSMesa context that draws into a byte buffer held in Impl. The constructor requests
 * RGBA colour, a 24-bit depth buffer and a 2.1 compatibility profile, then sizes the buffer and
 * binds it. If any step fails, ok_ stays false and error_ gives the reason. pixel and rgba first
 * wait for drawing to finish, then read the buffer and turn OpenGL's bottom-up rows into top-down
 * ones.
 */
#include "render/offscreen_context.hpp"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstring>

namespace tarvelo {

struct OffscreenContext::Impl {
  OSMesaContext context = nullptr;
  std::vector<uint8_t> buffer;  // rows from the bottom, as OpenGL gives them
};

OffscreenContext::OffscreenContext(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(width), height_(height) {
  const int attributes[] = {OSMESA_FORMAT,
                            OSMESA_RGBA,
                            OSMESA_DEPTH_BITS,
                            24,
                            OSMESA_PROFILE,
                            OSMESA_COMPAT_PROFILE,
                            OSMESA_CONTEXT_MAJOR_VERSION,
                            2,
                            OSMESA_CONTEXT_MINOR_VERSION,
                            1,
                            0};
  impl_->context = OSMesaCreateContextAttribs(attributes, nullptr);
  if (!impl_->context) {
    error_ = "no offscreen OpenGL context (OSMesa) could be created";
    return;
  }
  // The buffer uses four bytes per pixel, so 640×480 needs 1 228 800 bytes. It is sized before
  // makeCurrent because its address is what the context draws into.
  impl_->buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  ok_ = makeCurrent();
  if (!ok_) error_ = "the offscreen OpenGL context cannot be made current";
}

OffscreenContext::~OffscreenContext() {
  // Only the context is released here; the buffer is freed afterwards, when impl_ is destroyed.
  if (impl_->context) OSMesaDestroyContext(impl_->context);
}

bool OffscreenContext::makeCurrent() {
  if (!impl_->context) return false;
  return OSMesaMakeCurrent(impl_->context, impl_->buffer.data(), GL_UNSIGNED_BYTE, width_,
                           height_) == GL_TRUE;
}

uint32_t OffscreenContext::pixel(int x, int y) {
  // glFinish comes first so that drawing still in progress has reached the buffer.
  glFinish();
  // A point outside the picture reads as 0, the same value as black.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // The rows are flipped: with a height of 480, y = 0 (the top) is stored row 479.
  const size_t row = static_cast<size_t>(height_ - 1 - y);
  const uint8_t* p =
      impl_->buffer.data() + (row * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  // The alpha byte p[3] is dropped.
  return (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

std::vector<uint8_t> OffscreenContext::rgba() {
  glFinish();
  const size_t stride = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> out(impl_->buffer.size());
  // The picture is copied one row at a time in reverse order, so the first row out is the top one.
  for (int y = 0; y < height_; ++y) {
    std::memcpy(out.data() + static_cast<size_t>(y) * stride,
                impl_->buffer.data() + static_cast<size_t>(height_ - 1 - y) * stride, stride);
  }
  return out;
}

}  // namespace tarvelo
