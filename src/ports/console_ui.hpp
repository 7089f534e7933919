#pragma once

#include <cstdio>

#include "ports/ui_port.hpp"

namespace tarvelo {

// The UiPort of the command line: status texts go to one stream, message boxes to the
// error stream (answered with their default), and nothing waits for a user.
class ConsoleUi : public UiPort {
 public:
  explicit ConsoleUi(std::FILE* status = stdout, std::FILE* errors = stderr)
      : status_(status), errors_(errors) {}

  void showStatus(std::string_view text, int level) override;
  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                           MessageIcon icon) override;
  void processEvents() override {}
  bool canWaitForOperator() const override { return false; }

  bool quiet = false;

 private:
  std::FILE* status_;
  std::FILE* errors_;
};

}  // namespace tarvelo
