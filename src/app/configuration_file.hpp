#pragma once

#include <filesystem>

namespace tarvelo {

struct Magazine;
struct PartModel;
struct Session;
struct SetupState;
struct StockSetup;
class UiPort;
class IniFile;

// Reads the configuration sections of the situation file `path` (already loaded as `file`)
// into the session: first writes CONFIG/Version (to the file on disk and to `file`), then
// the views, colours, axis arrows, library header, lights and stock, then resets the simple
// interpreter. Missing keys take their defaults.
void ReadConfiguration(Session& session, IniFile& file, const std::filesystem::path& path);

// Rewrites the whole current situation file (SetupState::CheminSituation) from memory, in the
// file's own order, keeping in place what it does not own: keys it does not write stay in
// their sections, sections it does not write follow at the end. The write is atomic; on
// failure the old file stays as it was, the status panel says why, and the result is false.
bool SaveConfiguration(SetupState& setup, const PartModel& part, const StockSetup& stock,
                       const Magazine& magazine, UiPort& ui);

}  // namespace tarvelo
