// tarvelo-sim: runs a part program against a situation file without a window.

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/session.hpp"
#include "cli/cli_ui.hpp"
#include "cli/options.hpp"
#include "cli/steps.hpp"
#include "ports/memory_ports.hpp"

using namespace tarvelo;

int main(int argc, char** argv) {
  // Status texts are progress too: a pipeline reading them should see each as it comes.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string error;
  const auto parsed = cli::parseOptions(argc, argv, error);
  if (!parsed) return cli::fail(error);
  const cli::Options& o = *parsed;
  if (o.help || o.version) {
    cli::printHelpOrVersion(o);
    return cli::kCompleted;
  }
  const auto inputs = cli::readInputs(o, error);
  if (!inputs) return cli::fail(error);

  cli::CliUi ui(o.quiet, isatty(STDERR_FILENO) == 1);
  Session session(ui);
  ui.attach(&session);
  MemoryEditor editor;
  if (!cli::loadSetUp(session, editor, o, inputs->setUp, error)) return cli::fail(error);

  std::optional<cli::PathWriter> pathWriter;
  const auto run = cli::runProgram(session, editor, ui, o, pathWriter, error);
  if (!run) return cli::fail(error);
  cli::Report report = cli::makeReport(session, editor, ui, o, inputs->part, *run);
  const int status = cli::exitStatus(session, ui, run->completed, report);
  return cli::writeOutputs(session, o, report, pathWriter, status);
}
