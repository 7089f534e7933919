#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/point3.hpp"

namespace tarvelo {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// What the core needs from a user interface. The desktop application implements it with
// widgets; the command line and the tests with the console and in-memory versions.
class UiPort {
 public:
  virtual ~UiPort() = default;

  // Status panel 1: each text replaces the previous one. The level is informative only.
  virtual void showStatus(std::string_view text, int level) = 0;
  virtual MessageAnswer messageBox(std::string_view text, std::string_view title,
                                   MessageButtons buttons, MessageIcon icon) = 0;
  // Lets pending user events run: the only place a stop request can arrive during a run.
  virtual void processEvents() = 0;
  // False where nobody can answer (a headless run): a program stop then does not wait.
  virtual bool canWaitForOperator() const { return true; }

  // Progress of long work, in any unit the caller chooses (bytes of a file, lines...).
  virtual void progress(int64_t /*done*/, int64_t /*total*/) {}
  virtual void repaint() {}
  // Coarse (ten cells per step) while a run goes on, fine at its end.
  virtual void rebuildStockDisplay(bool /*coarse*/) {}
  virtual void setBusy(bool /*busy*/) {}
  // Fields of the program-origin window (motion code 55) and of the stock window.
  virtual void showProgramOrigin(const Point3& /*origin*/) {}
  virtual void showStockOrigin(const Point3& /*origin*/) {}
  // The main window's caption follows the units of the full interpreter.
  virtual void setCaption(std::string_view /*caption*/) {}
  // The G77 trace window: shown while sub-program ranges run, with their blocks one per line
  // and the colour each block got.
  virtual void showG77Window(bool /*visible*/, std::string_view /*text*/,
                             std::span<const uint32_t> /*blockColours*/) {}
};

}  // namespace tarvelo
