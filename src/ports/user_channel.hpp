#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/text_table.hpp"
#include "ports/ui_port.hpp"

namespace tarvelo {

// What a command says to the user: the status panel, message boxes, and the numbered texts
// of the chosen language. A function that only speaks to the user takes this, not the session.
struct UserChannel {
  UiPort& ui;
  const TextTable& texts;

  // The text of a numbered message in the chosen language, its %1, %2... filled in.
  std::string Msg(int32_t id) const { return texts.Msg(id); }
  std::string Msg(int32_t id, std::initializer_list<std::string_view> args) const {
    return texts.Msg(id, args);
  }
  void Afficher_Statut(std::string_view text, int level = 0) const { ui.showStatus(text, level); }
  void Effacer_Statut() const { ui.showStatus("", 0); }
};

}  // namespace tarvelo
