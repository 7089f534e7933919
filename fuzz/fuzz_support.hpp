#pragma once

// What every fuzz target shares: a scratch folder of its own, files written into it, and a
// user interface that behaves as a patient operator would.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/session.hpp"
#include "app/session_machine.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo::fuzz {

// A folder under the temporary directory, created once per process and removed at exit.
inline const std::filesystem::path& scratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvelo-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratchFolder(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline std::filesystem::path writeScratch(const std::string& name, std::string_view bytes) {
  const auto path = scratchFolder() / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Nobody answers a program stop, and after a generous number of yields the operator presses
// Esc: work that yields stops there, work that never yields shows up as a hang.
class FuzzUi : public RecordingUi {
 public:
  static constexpr int kYieldsBeforeStop = 200;

  bool canWaitForOperator() const override { return false; }
  void processEvents() override {
    RecordingUi::processEvents();
    if (session && yields > kYieldsBeforeStop) session->run.StopDemande = true;
  }

  Session* session = nullptr;
};

// A session with a loaded two-tool magazine whose files all point into a folder that does
// not exist: directives that write or load files fail with their status text and touch
// nothing on disk.
struct FuzzSession {
  FuzzUi ui;
  Session session{ui};

  FuzzSession() {
    ui.session = &session;
    const auto nowhere = scratchFolder() / "absent";
    session.setup.applicationFolder = nowhere;
    session.setup.CheminSituation = nowhere / "Base.dat";
    session.run.SituationChargee = true;
    session.run.options.VoirParcours = true;
    session.stock.setup = {{0, 0, 0}, 20, 20, 10, 1};
    session.stock.IncrementCourant = 1;
    session.magazine.tools.assign(3, ToolRecord{});
    session.magazine.holders.assign(3, HolderRecord{});
    for (int t = 1; t <= 2; ++t) {
      session.magazine.tools[t].Type = static_cast<int16_t>(t);
      session.magazine.tools[t].Diametre = 4.0 * t;
      session.magazine.tools[t].Nom = "T" + std::to_string(t);
    }
  }
};

}  // namespace tarvelo::fuzz
