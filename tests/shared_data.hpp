#pragma once
// The data kept beside the checkout, in ../shared (the collections of real-world files), and
// the one rule for a test that needs it and does not find it: where the environment variable
// CI is set the test fails, for a missing collection must never pass there; elsewhere it is
// skipped, and says so on standard error with the path it looked for.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvelo::testdata {

// CI set to anything but "", "0" or "false".
inline bool inCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0' && std::string(ci) != "false" && std::string(ci) != "0";
}

// A file or folder of ../shared, e.g. sharedPath("real-world/gcode").
inline std::filesystem::path sharedPath(std::string_view relative) {
  return (std::filesystem::path(TARVELO_SOURCE_DIR) / ".." / "shared" / relative)
      .lexically_normal();
}

// "" when `path` is there; otherwise why the test cannot run, also written on standard error.
inline std::string missingShared(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return "";
  const std::string why =
      path.string() + " is missing: the test needs ../shared beside the checkout";
  std::fprintf(stderr, "*** %s: %s\n", inCi() ? "FAILED (CI is set)" : "SKIPPED", why.c_str());
  return why;
}

}  // namespace tarvelo::testdata

// In a GoogleTest test: fails in CI, else skips, when `path` is missing.
#define TARVELO_NEED_SHARED(path)                                          \
  do {                                                                     \
    const std::string missing_ = ::tarvelo::testdata::missingShared(path); \
    if (!missing_.empty()) {                                               \
      if (::tarvelo::testdata::inCi()) FAIL() << missing_;                 \
      GTEST_SKIP() << missing_;                                            \
    }                                                                      \
  } while (false)

// The same in a QtTest case.
#define TARVELO_QNEED_SHARED(path)                                         \
  do {                                                                     \
    const std::string missing_ = ::tarvelo::testdata::missingShared(path); \
    if (!missing_.empty()) {                                               \
      if (::tarvelo::testdata::inCi()) QFAIL(missing_.c_str());            \
      QSKIP(missing_.c_str());                                             \
    }                                                                      \
  } while (false)
