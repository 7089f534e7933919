// The drafting side of the tool window: a DXF opened through its dialog, lines drawn with the
// command buttons and taken back, the holder polyline chained from selected lines, the drawing
// file written and read back, the option fields reaching the commands.

#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "drafting/dxf_reader.hpp"
#include "drafting/geo_file.hpp"
#include "ports/memory_ports.hpp"
#include "shared_data.hpp"
#include "ui/dialogs.hpp"
#include "ui/drawing_canvas.hpp"
#include "ui/gl_support.hpp"
#include "ui/hover.hpp"
#include "ui/qt_text.hpp"
#include "ui/scripted_dialogs.hpp"
#include "ui/tool_window.hpp"

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

// Folder of the shared real-world DXF samples, ending in a slash so a file name can be appended
// directly; each test that uses it calls TARVELO_QNEED_SHARED on the full path first.
const QString kRealDxf =
    QString::fromStdString(tarvelo::testdata::sharedPath("real-world/dxf").string()) +
    QLatin1Char('/');

// The smallest library the situation load accepts here: a header counting one tool and a single
// section of Type=2; init writes it line by line with CRLF endings.
const char* const kLibrary[] = {
    "[LIB_OUTIL]", "Nom=Essai",   "Nb_Outil=1",      "",      "[Outil1]",
    "Type=2",      "Diametre=10", "DiametreCorp=10", "LG=60", "LG_Coupe=25",
};

// Pixels of the area that are neither the white ground nor the black grid.
int drawnPixels(QWidget& canvas) {
  // Converting to RGB32 makes pixel() return values that compare directly with qRgb; any shade
  // other than pure white or pure black, such as an anti-aliased edge, is counted.
  const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (c != qRgb(255, 255, 255) && c != qRgb(0, 0, 0)) ++n;
    }
  }
  return n;
}

// Does nothing unless TARVELO_SCREENSHOT_DIR is set, so a normal run writes no files; the 200 ms
// wait lets painting settle before the grab.
void screenshot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("TARVELO_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QTest::qWait(200);
  window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

class ToolWindowDraftingTest : public QObject {
  Q_OBJECT

 public:
  // Runs before QApplication exists, so the default surface format is set before any GL widget is
  // made.
  static void initMain() { setDefaultSurfaceFormat(); }

 private:
  // Each of these is made again in init for every test function; ui outlives session, which was
  // built on it.
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<RecordingUi> ui;
  std::unique_ptr<Session> session;
  std::unique_ptr<ToolWindow> window;
  // Not owned: it points into the ScriptedDialogs that the window owns after setDialogs, so it is
  // valid only while window is.
  ScriptedDialogs* dialogs = nullptr;

  DrawingCanvas& canvas() { return *window->canvas(); }
  Drawing& drawing() { return canvas().drafting().main(); }
  template <typename T>
  T* child(const char* name) {
    // Looks a widget up by object name; qFatal stops the whole run with the name, so a renamed
    // widget shows at once instead of as a null dereference.
    T* found = window->findChild<T*>(QString::fromUtf8(name));
    if (!found) qFatal("no %s", name);
    return found;
  }
  void click(const char* name) { QTest::mouseClick(child<QToolButton>(name), Qt::LeftButton); }
  // Model coordinates go through the canvas view and are rounded to the nearest pixel; with the
  // grid snap of millimetreView a click one pixel off still lands on the whole millimetre.
  QPoint pixelOf(double x, double y) {
    const ScreenPoint p = canvas().view().toScreen({x, y});
    return QPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  }
  void clickAt(double x, double y, Qt::MouseButton button = Qt::LeftButton) {
    // hover is called at the same pixel before the click, so the canvas gets the pointer position
    // before the press.
    hover(&canvas(), pixelOf(x, y));
    QTest::mouseClick(&canvas(), button, Qt::NoModifier, pixelOf(x, y));
  }
  // The import as the menu does it, the dialog answering with that file.
  void openDxf(const QString& file) {
    // The scripted dialog answers with openAnswer, so it must be set before the action fires; an
    // empty answer stands for a cancelled dialog, as the layer test shows.
    dialogs->openAnswer = file;
    window->openDxfAction()->trigger();
  }
  // A view where a click lands on whole millimetres: grid snap on, steps of 1.
  void millimetreView() {
    // QVERIFY inside this helper returns only from the helper, so a refused visible window does
    // not stop the calling test.
    window->toggleZone(3);
    child<QCheckBox>("chkSnapGrid")->setChecked(true);
    QVERIFY(canvas().setVisibleWindow({-10, -10, 40, 40}));
  }

 private Q_SLOTS:
  // Writes the library, loads it as the situation, builds the window with a chooser that always
  // names 1, and installs the scripted dialogs before open so no real file dialog can appear.
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<RecordingUi>();
    session = std::make_unique<Session>(*ui);
    const fs::path file = toPath(dir->filePath(QStringLiteral("Base.dat")));
    {
      // Binary mode keeps the CRLF endings as written, with no newline translation on Windows; the
      // inner scope closes the file before it is loaded.
      std::ofstream out(file, std::ios::binary);
      for (const char* line : kLibrary)
        out << line << "\r\n";
    }
    // The path is stored before the load so later writes go to the same file.
    session->setup.CheminSituation = file;
    Charger_Situation(*session, file);
    QVERIFY(session->run.SituationChargee);
    window = std::make_unique<ToolWindow>(*session, [] { return 1; });
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    window->setDialogs(std::move(scripted));
    window->open();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }
  void cleanup() {
    // The window is destroyed before the session it was built on, so it never holds a reference to
    // a destroyed session.
    window.reset();
    session.reset();
  }

  void openedDxfIsDrawnFramedAndItsLayersListed() {
    const QString file = kRealDxf + QStringLiteral("border.dxf");
    TARVELO_QNEED_SHARED(file.toStdString());
    // Zone 2 is toggled before the baseline count so both counts are taken on the same layout.
    window->toggleZone(2);
    const int before = drawnPixels(canvas());
    openDxf(file);
    // asked records each dialog title in order; filters records the filter strings in their
    // label|pattern form.
    QCOMPARE(dialogs->asked, QStringList{QStringLiteral("Sélection Fichier Source")});
    QCOMPARE(dialogs->filters, QStringList{QStringLiteral("Fichier DXF (*.dxf)|*.dxf|"
                                                          "Fichier Texte (*.txt)|*.txt")});
    QCOMPARE(window->windowTitle(), QStringLiteral("Dessin DXF ") + file);
    QVERIFY(!drawing().lines.empty());
    // More than 500 new coloured pixels are taken as the drawing being on the area, not just a few
    // stray marks.
    QVERIFY2(drawnPixels(canvas()) > before + 500, "the drawing is not on the area");
    // The whole drawing in sight.
    const std::optional<DrawingWindow> extents = drawingExtents(canvas().drafting().drawings);
    QVERIFY(extents);
    const DrawingWindow shown = canvas().view().visible();
    QVERIFY(shown.x1 <= extents->x1 && shown.x2 >= extents->x2);
    QVERIFY(shown.y1 <= extents->y1 && shown.y2 >= extents->y2);

    // One node per layer of the file under the root; a node filters the drawing to its layer.
    QTreeWidget* tree = window->layerTreeWidget();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), toQt(layerTree(canvas().drafting().layers)[0].text));
    QVERIFY(root->childCount() >= 1);
    // Layer entries with an empty name get no node, so the children are counted against the named
    // layers only.
    QCOMPARE(root->childCount(),
             static_cast<int>(std::count_if(canvas().drafting().layers.layers.begin(),
                                            canvas().drafting().layers.layers.end(),
                                            [](const Attributes& a) { return !a.layer.empty(); })));
    QTreeWidgetItem* layer = root->child(0);
    // Scrolling first keeps visualItemRect inside the viewport, so the click lands on the item.
    tree->scrollToItem(layer);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(layer).center());
    QCOMPARE(toQt(canvas().drafting().layerFilter), layer->text(0));
    // Clicking the root clears the filter, so every layer is drawn again.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    QVERIFY(canvas().drafting().layerFilter.empty());

    // A file that is not there changes nothing; a cancelled dialog neither.
    const QString title = window->windowTitle();
    // loadDxf returns false for a missing file; the title and lines checked below come from the
    // earlier import.
    QVERIFY(!window->loadDxf(dir->filePath(QStringLiteral("absent.dxf"))));
    openDxf({});
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(!drawing().lines.empty());
  }

  void linesDrawnWithTheButtonsAndTakenBack_data() {
    QTest::addColumn<bool>("chain");
    QTest::addColumn<int>("lines");
    // Without chaining each line needs two clicks, so four clicks give two lines; chained, every
    // click after the first ends one line and starts the next, giving three.
    QTest::newRow("each line on its own") << false << 2;  // clicks 1-2, then 3-4
    QTest::newRow("chained") << true << 3;
  }
  void linesDrawnWithTheButtonsAndTakenBack() {
    QFETCH(bool, chain);
    QFETCH(int, lines);
    millimetreView();
    child<QCheckBox>("chkChain")->setChecked(chain);
    // Command button 0 is the line command; it stays checked while the command is active.
    QToolButton* line = window->commandButton(0);
    QTest::mouseClick(line, Qt::LeftButton);
    QVERIFY(line->isChecked());
    const std::vector<Vec2> clicks = {{0, 0}, {10, 0}, {10, 20}, {25, 20}};
    for (const Vec2& p : clicks)
      clickAt(p.x, p.y);
    QCOMPARE(static_cast<int>(drawing().lines.size()), lines);
    const LineEntity& first = drawing().lines[0];
    // Entity coordinates are floats, hence the float literals in the comparisons.
    QCOMPARE(first.start.x, 0.f);
    QCOMPARE(first.end.x, 10.f);
    QCOMPARE(first.end.y, 0.f);
    // Each line is its own command: the undo button takes back the last one.
    click("cmdUndo");
    QCOMPARE(static_cast<int>(drawing().lines.size()), lines - 1);
    // Taking back a line also leaves the line command, so its button is no longer checked.
    QVERIFY(!line->isChecked());
  }

  void chainButtonMakesTheHolderPolyline() {
    QVERIFY(window->chainButton()->isEnabled());
    // The opening leaves two empty polyline slots, after which a chain would go: start from
    // a cleared drawing, as after an import.
    click("cmdClear");
    QVERIFY(drawing().polylines.empty());
    millimetreView();
    child<QCheckBox>("chkChain")->setChecked(true);
    QTest::mouseClick(window->commandButton(0), Qt::LeftButton);
    for (const Vec2& p : std::vector<Vec2>{{0, 0}, {10, 0}, {10, 20}, {25, 20}})
      clickAt(p.x, p.y);
    QCOMPARE(drawing().lines.size(), size_t{3});
    // A box round the three lines with the selection command, then the chain.
    QTest::mouseClick(window->commandButton(8), Qt::LeftButton);
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, pixelOf(-5, -5));
    QTest::mouseMove(&canvas(), pixelOf(30, 25));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, pixelOf(30, 25));
    QCOMPARE(canvas().drafting().selection.count(), 3);
    // The title reports the size of the selection.
    QCOMPARE(window->windowTitle(), QStringLiteral("KT CAD (3 Selected)"));
    QTest::mouseClick(window->chainButton(), Qt::LeftButton);
    // The chain replaces the three selected lines by one polyline through their four distinct
    // endpoints.
    QVERIFY(drawing().lines.empty());
    QCOMPARE(drawing().polylines.size(), size_t{1});
    std::vector<std::pair<float, float>> vertices;
    for (const PointEntity& v : drawing().polylines[0].vertices)
      vertices.emplace_back(v.x, v.y);
    // Vertices are sorted before the comparison, so neither the order nor the direction of the
    // chain is asserted.
    std::sort(vertices.begin(), vertices.end());
    const std::vector<std::pair<float, float>> expected = {{0, 0}, {10, 0}, {10, 20}, {25, 20}};
    QCOMPARE(vertices, expected);
    // And OK takes it as the holder.
    QCOMPARE(window->holderProfile().size(), size_t{4});
  }

  void drawingFileWrittenAndReadBack() {
    const QString file = kRealDxf + QStringLiteral("polylines.dxf");
    TARVELO_QNEED_SHARED(file.toStdString());
    openDxf(file);
    // The serialized text of the imported drawings is the reference the reloaded drawing must
    // match.
    const std::string drawn = writeGeo(canvas().drafting().drawings);
    const QString geo = dir->filePath(QStringLiteral("dessin.geo"));
    dialogs->saveAnswer = geo;
    window->saveDxfAction()->trigger();
    QVERIFY(QFileInfo::exists(geo));
    click("cmdClear");
    QVERIFY(drawing().polylines.empty() && drawing().lines.empty());

    // The view is recorded before the load so the load can be shown to leave it unchanged.
    const DrawingWindow view = canvas().view().visible();
    dialogs->openAnswer = geo;
    click("cmdLoad");
    QCOMPARE(writeGeo(canvas().drafting().drawings), drawn);
    QCOMPARE(canvas().view().visible(), view);  // the load keeps the view
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
    // mid(1) drops the title of the DXF open dialog, leaving the save dialog and the load dialog.
    QCOMPARE(dialogs->asked.mid(1), (QStringList{QStringLiteral("Sélection Fichier Destination"),
                                                 QStringLiteral("Sélection Fichier Géométrie")}));
    const QString geoFilter =
        QStringLiteral("Fichier GEO (*.geo)|*.geo|Fichier Texte (*.txt)|*.txt");
    QCOMPARE(dialogs->filters.mid(1), (QStringList{geoFilter, geoFilter}));

    // A file that cannot be written is said, and nothing else changes.
    window->saveDrawing(dir->filePath(QStringLiteral("absent/dessin.geo")));
    // Four entries: the DXF open, the save, the load, and now the failure message, which goes
    // through the same dialogs and is recorded in asked too.
    QCOMPARE(dialogs->asked.size(), 4);
    QVERIFY(dialogs->asked.last().startsWith(QStringLiteral("Le dessin n'a pas pu être écrit")));
  }

  void optionFieldsReachTheCommands() {
    // A reference, so every later read sees what the widgets have written into the options without
    // fetching them again.
    const DraftingOptions& o = canvas().commands().options();
    QVERIFY(o.snap.edit && !o.snap.endMid && !o.snap.intersect && !o.snap.grid && !o.chain);
    QCOMPARE(o.textSize, 5.0);
    QCOMPARE(o.rotation, 90.0);
    for (const char* name :
         {"chkSnapEndMid", "chkSnapEdit", "chkSnapIntersect", "chkSnapGrid", "chkChain"}) {
      QCheckBox* box = child<QCheckBox>(name);
      // Each box is flipped from its current state, so every default checked above is reversed.
      box->setChecked(!box->isChecked());
    }
    QVERIFY(!o.snap.edit && o.snap.endMid && o.snap.intersect && o.snap.grid && o.chain);
    child<QLineEdit>("txtGridX")->setText(QStringLiteral("2.5"));
    // The trailing unit text is accepted: "4mm" is read as 4.
    child<QLineEdit>("txtGridY")->setText(QStringLiteral("4mm"));
    child<QLineEdit>("TextSize_Value")->setText(QStringLiteral("3"));
    child<QLineEdit>("txtRot")->setText(QStringLiteral("-45"));
    // Read right after setText, so each field reaches the options on the text change itself,
    // without any Enter or loss of focus.
    QCOMPARE(o.snap.gridX, 2.5);
    QCOMPARE(o.snap.gridY, 4.0);
    QCOMPARE(o.textSize, 3.0);
    QCOMPARE(o.rotation, -45.0);
  }

  void screenshotsOfImportedDrawings_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("border") << QStringLiteral("border.dxf");
    QTest::newRow("polylines") << QStringLiteral("polylines.dxf");
  }
  void screenshotsOfImportedDrawings() {
    QFETCH(QString, file);
    // Only useful with a screenshot folder, so the test is skipped rather than run without output.
    if (qEnvironmentVariable("TARVELO_SCREENSHOT_DIR").isEmpty())
      QSKIP("TARVELO_SCREENSHOT_DIR is not set");
    TARVELO_QNEED_SHARED((kRealDxf + file).toStdString());
    // Zone 0 is toggled, then zone 2, with a wait after each for its movement to end, before the
    // import is shot.
    window->toggleZone(0);
    QTest::qWait(200);
    window->toggleZone(2);
    QTest::qWait(200);
    openDxf(kRealDxf + file);
    screenshot(*window, QStringLiteral("tool_window_") + QFileInfo(file).baseName());
  }
};

QTEST_MAIN(ToolWindowDraftingTest)
#include "tool_window_drafting_test.moc"
