// tarvelo: the desktop application.

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include "ui/gl_support.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"

using namespace tarvelo;

int main(int argc, char** argv) {
  setDefaultSurfaceFormat();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tarvelo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Tarvelo"));
  QApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Tarvelo, a simulator of 3-axis milling"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption situation(QStringList{QStringLiteral("situation")},
                                     QStringLiteral("Situation file (tools, stock, view)."),
                                     QStringLiteral("FILE"));
  parser.addOption(situation);
  parser.addPositionalArgument(
      QStringLiteral("file"),
      QStringLiteral("A part program (.nc, .num, .mpf...) or a project (.prj)."),
      QStringLiteral("[PROGRAM | PROJECT.prj]"));
  // process() answers --help and --version itself and leaves the program, and it also stops the
  // program on an unknown option, so only valid arguments reach the lines below.
  parser.process(application);

  // An empty result means OpenGL is usable; otherwise the text completes the sentence of the
  // message below.
  const QString glProblem = probeOpenGl();
  if (!glProblem.isEmpty()) {
    QMessageBox::critical(nullptr, QStringLiteral("Tarvelo"),
                          QStringLiteral("Tarvelo needs OpenGL to show the stock, and %1.\n\n"
                                         "Install the Mesa OpenGL drivers (libgl1-mesa-dri) or run "
                                         "tarvelo-sim, the simulator without a window.")
                              .arg(glProblem));
    // The program stops here with status 1, before the main window is built.
    return 1;
  }

  StartUpOptions options;
  // Without --situation the value is empty, and startUp then looks for Base.dat beside the
  // document, else uses the bundled one.
  options.situation = toPath(parser.value(situation));
  if (!parser.positionalArguments().isEmpty()) {
    // Only the first positional argument is opened; any further ones are ignored.
    options.document = toPath(parser.positionalArguments().first());
  }
  MainWindow window;
  window.show();
  // startUp comes after show(), so it reinitialises the view whose GL state may have been set up
  // when it was first shown.
  window.startUp(options);
  return QApplication::exec();
}
