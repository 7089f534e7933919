#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tarvelo {
struct Session;
}

namespace tarvelo::cli {

enum class PictureView { Iso, Top, Front, Right };

// Draws the session's stock (or part) as the application's view does, from the given side,
// framed to fill the picture, in an offscreen context that needs no display, and writes it as
// PNG. "" when written, else the reason. The drawing lives in a module loaded only here:
// linking the offscreen GL into every run would cost each run tens of milliseconds.
std::string writePicture(Session& session, const std::filesystem::path& path, PictureView view,
                         int width, int height);

// The module's one entry point: 0 when written, else the reason in `why` (NUL-terminated).
using WritePictureEntry = int (*)(Session& session, const char* path, int view, int width,
                                  int height, char* why, size_t whySize);
inline constexpr const char* kWritePictureEntry = "tarvelo_write_picture";
// The module's file name, found beside the executable or in the installed library folder.
inline constexpr const char* kPictureModule = "tarvelo-picture.so";

}  // namespace tarvelo::cli
