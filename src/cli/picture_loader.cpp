#include <dlfcn.h>

#include <array>
#include <system_error>
#include <vector>

#include "cli/picture.hpp"

namespace tarvelo::cli {

namespace {

// Beside the executable (the build tree), then where the package installs it.
std::vector<std::filesystem::path> moduleCandidates() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {kPictureModule};
  const std::filesystem::path dir = self.parent_path();
  return {dir / kPictureModule, dir / TARVELO_PICTURE_MODULE_FROM_BINDIR / kPictureModule};
}

}  // namespace

std::string writePicture(Session& session, const std::filesystem::path& path, PictureView view,
                         int width, int height) {
  std::string failures;
  for (const std::filesystem::path& candidate : moduleCandidates()) {
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) continue;
    // Kept loaded until exit: the offscreen GL does not like being unloaded.
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      failures = dlerror();
      continue;
    }
    auto entry = reinterpret_cast<WritePictureEntry>(dlsym(module, kWritePictureEntry));
    if (entry == nullptr) return candidate.string() + ": no entry point " + kWritePictureEntry;
    std::array<char, 1024> why{};
    if (entry(session, path.c_str(), static_cast<int>(view), width, height, why.data(),
              why.size()) != 0) {
      return why.data();
    }
    return "";
  }
  if (!failures.empty()) return failures;
  return std::string("the picture module ") + kPictureModule + " is not installed";
}

}  // namespace tarvelo::cli
