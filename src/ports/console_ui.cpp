#include "ports/console_ui.hpp"

#include <string>

namespace tarvelo {

void ConsoleUi::showStatus(std::string_view text, int /*level*/) {
  // Clearing the panel has nothing to print.
  if (quiet || text.empty()) return;
  std::fprintf(status_, "%.*s\n", static_cast<int>(text.size()), text.data());
}

MessageAnswer ConsoleUi::messageBox(std::string_view text, std::string_view title,
                                    MessageButtons buttons, MessageIcon /*icon*/) {
  std::fprintf(errors_, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
  // Nobody can answer: take the answer that goes on without changing anything.
  switch (buttons) {
    case MessageButtons::Ok:
      return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
      return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
      return MessageAnswer::No;
  }
  return MessageAnswer::Ok;
}

}  // namespace tarvelo
