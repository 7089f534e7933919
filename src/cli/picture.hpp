#pragma once

#include <filesystem>
#include <string>

namespace tarvelo {
struct Session;
}

namespace tarvelo::cli {

enum class PictureView { Iso, Top, Front, Right };

// Draws the session's stock (or part) as the application's view does, from the given side,
// framed to fill the picture, in an offscreen context that needs no display, and writes it as
// PNG. "" when written, else the reason.
std::string writePicture(Session& session, const std::filesystem::path& path, PictureView view,
                         int width, int height);

}  // namespace tarvelo::cli
