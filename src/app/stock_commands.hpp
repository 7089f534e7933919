#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ports/user_channel.hpp"

namespace tarvelo {

struct StockSetup;
struct StockState;
struct UserSettings;
class StockGrid;
class Tree;
class UiPort;

// Rebuilds the Z-map from stock.setup (lengths and height) and IncrementCourant.
// A grid finer than the resolution limit is coarsened by ten at a time, with one message box
// for each step; IncrementCourant and the stock keep the increment used, and the stock the
// lengths the grid was built with. The stock display is rebuilt at its coarse step.
void ReinitStock(StockState& stock, const UserSettings& user, UserChannel channel);

// After a grid was built at `requested` and coarsened `coarsenings` times by the resolution check:
// the stock notes both; for each coarsening the "Limite de résolution dépasssée" box, then the
// status text naming the step used, the step requested and the limit.
void noteResolutionCoarsening(StockState& stock, const UserSettings& user, UserChannel channel,
                              double requested, int32_t coarsenings);
// That status text.
std::string resolutionCoarseningText(const StockState& stock, const UserSettings& user,
                                     const TextTable& texts);

// The grid takes the stock a situation file has just given, at that stock's own increment;
// IncrementCourant is the caller's (start-up adopts the stock's, a project keeps its own).
void followSituationStock(StockState& stock, const UserSettings& user, UserChannel channel);

// "Init Couleur Resultat ": every node back to the untouched colour, both stock displays
// rebuilt, one frame painted.
void resetStockColoursCommand(StockGrid& grid, UiPort& ui);

// Toolbar "ReinitMapping": the grid rebuilt at IncrementCourant between its two status texts.
void reinitMappingCommand(StockState& stock, const UserSettings& user, UserChannel channel);

// The stock size nodes of the set-up tree ("X_Maxi", "Y_Maxi", "Z_Maxi") show the stock's
// lengths.
void UpdateStockTexts(Tree& tree, const StockSetup& stock, const TextTable& texts);

// Commits the inline edit of a stock value of the tree: the node `key` ("Increment", "X_Maxi",
// "Y_Maxi", "Z_Maxi", "ORIGINE_X", "ORIGINE_Y", "ORIGINE_Z") names the value, `text` is read
// as a number (0 becomes 2 for the increment and 100 for a length), the node shows it, and
// the grid is rebuilt with the stock's increment. False, and nothing changed, for another key.
bool commitStockValueEdit(StockState& stock, const UserSettings& user, Tree& tree,
                          UserChannel channel, std::string_view key, std::string_view text);

// The stock window's size box `axis` (0 length X, 1 length Y, 2 height Z) was typed: the
// stock takes the number's absolute value and the tree's size nodes show it. The grid waits
// for the next re-initialisation.
void stockSizeTyped(StockSetup& stock, Tree& tree, const TextTable& texts, int axis,
                    std::string_view text);
// The stock window's origin box `axis` (0 X, 1 Y, 2 Z) was typed: StockOrigin takes the number
// and the view is repainted.
void stockOriginTyped(StockSetup& stock, UiPort& ui, int axis, std::string_view text);
// The stock window's update button: the grid rebuilt at IncrementCourant between its two
// status texts, with a busy pointer.
void updateStockCommand(StockState& stock, const UserSettings& user, UserChannel channel);

// "Supprimer bloc" at the picked stock point (x, y), in the grid's coordinates: the material
// connected to it is removed (a piece cut free by a profile through the full height).
void removeCutBlockCommand(StockGrid& grid, UiPort& ui, double x, double y);

}  // namespace tarvelo
