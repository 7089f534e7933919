#pragma once

namespace tarvelo {

struct Session;

// Toolbar "Brut": the analysis of the current program file, then the stock size nodes. False
// when the file could not be analysed.
bool stockDimensionsCommand(Session& session);

// The stock made from the extent of the current program file as "Brut" reads it, widened by
// `margin` on every side in X and Y and below: its top is Z0 when the program goes below Z0
// (the usual top of a part), else the program's highest Z. The grid is rebuilt. False, and
// the stock unchanged, when the file could not be analysed.
bool stockFromProgramExtent(Session& session, double margin);

}  // namespace tarvelo
