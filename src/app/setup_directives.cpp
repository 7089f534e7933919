/*
 * Carries out the set-up directives that the simple interpreter finds in one line. Bloc_Simple
 * parses the line into an empty SetupDirectives, then applies each directive present in a fixed
 * order: stock origin, stock size, grid step, named tool library, tool definition, library reload.
 * The order matters: a library named on the same line sets CheminSituation before a definition is
 * written into it and before a reload reads it. A change of size or step rebuilds the stock each
 * time.
 */
#include "app/setup_directives.hpp"

#include <filesystem>
#include <string>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "app/stock_commands.hpp"
#include "app/tool_library.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "iso/simple_interpreter.hpp"

namespace tarvelo {

namespace {

// A library named by a program is a plain file name in the application folder: a name that
// could reach another folder is refused.
bool isPlainFileName(std::string_view name) {
  // "mill" passes; "../mill", "a/b" and "C:mill" are refused, and so are "." and "..", which hold
  // no separator.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

// Writes a new library: its name and slot count under LIB_OUTIL, the current view and a fixed grid
// of 10 under VUE. The && stops writing at the first failed key, and the failure is reported once.
void createLibraryFile(const ViewValues& v, UserChannel user, const std::filesystem::path& path,
                       int32_t count) {
  const std::pair<const char*, std::string> vue[] = {
      {"Xm_base", singleNumberText(v.xm)},
      {"Ym_base", singleNumberText(v.ym)},
      {"Zm_base", singleNumberText(v.zm)},
      {"Zoom_base", singleNumberText(v.zoom)},
      {"PosX_base", singleNumberText(v.posX)},
      {"PosY_base", singleNumberText(v.posY)},
      {"GrilleX", "10"},
      {"GrilleY", "10"},
      {"PasGrille", "10"},
  };
  bool ok = WriteIniString("LIB_OUTIL", "Nom", path.string(), path) &&
            WriteIniString("LIB_OUTIL", "Nb_Outil", std::to_string(count), path);
  for (const auto& [key, value] : vue)
    ok = ok && WriteIniString("VUE", key, value, path);
  if (!ok) user.Afficher_Statut(user.Msg(20665, {path.string()}), 0);
}

// A refused name leaves CheminSituation unchanged. Otherwise "mill" becomes mill.dat in the
// application folder, which is made only if missing and then loaded while keeping the stock.
void useToolLibrary(Session& session, const ToolLibDirective& lib) {
  if (!isPlainFileName(lib.name)) {
    session.Afficher_Statut(session.Msg(20666, {lib.name}), 0);
    return;
  }
  session.setup.CheminSituation = session.setup.applicationFolder / (lib.name + ".dat");
  if (!FileExists(session.setup.CheminSituation)) {
    createLibraryFile(session.display.view, session.channel(), session.setup.CheminSituation,
                      lib.slots);
  }
  loadToolLibrary(session, session.setup.CheminSituation);
}

// Stops at the first key that cannot be written, with one message; keys written before it stay in
// the file.
void writeToolDefinition(const std::filesystem::path& path, UserChannel user,
                         const ToolDefDirective& def) {
  for (const auto& [key, value] : def.keys) {
    if (!WriteIniString(def.section, key, value, path)) {
      user.Afficher_Statut(user.Msg(20667, {def.section, path.string()}), 0);
      return;
    }
  }
}

}  // namespace

uint32_t Bloc_Simple(Session& session, std::string_view block) {
  SetupDirectives d;
  const uint32_t colour = Bloc_Simple(session.interp.etatSimple, block, &d);
  StockSetup& stock = session.stock.setup;
  if (d.stockOrigin) {
    stock.origin = *d.stockOrigin;
    session.ui.showStockOrigin(stock.origin);
  }
  if (d.stockSize) {
    stock.lengthX = d.stockSize->x;
    stock.lengthY = d.stockSize->y;
    stock.heightZ = d.stockSize->z;
    // A line setting both size and step rebuilds the stock twice, the second time with the new
    // step.
    ReinitStock(session.stock, session.setup.user, session.channel());
  }
  if (d.increment) {
    stock.increment = *d.increment;
    session.stock.IncrementCourant = *d.increment;
    ReinitStock(session.stock, session.setup.user, session.channel());
  }
  if (d.toolLib) useToolLibrary(session, *d.toolLib);
  if (d.toolDef) writeToolDefinition(session.setup.CheminSituation, session.channel(), *d.toolDef);
  // The reload comes after the definition, so a tool defined on the same line is read back in.
  if (d.initLib) loadToolLibrary(session, session.setup.CheminSituation);
  return colour;
}

}  // namespace tarvelo
