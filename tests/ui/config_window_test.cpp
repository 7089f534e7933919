// The configuration window over a session loaded from a copy of the example situation.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "base/colour.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "config/user_settings.hpp"
#include "ports/memory_ports.hpp"
#include "ui/config_window.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// Saves a picture of the window only when TARVELO_SCREENSHOT_DIR names a folder; the short wait
// lets pending paint events run before the grab.
void screenshot(QWidget& window, const char* name) {
  const QString folder = qEnvironmentVariable("TARVELO_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QTest::qWait(50);
  window.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// The named label must exist; its swatch colour is read from the Window role of its palette.
QColor swatchColour(const QWidget& window, const char* name) {
  return window.findChild<QLabel*>(QString::fromLatin1(name))->palette().color(QPalette::Window);
}

}  // namespace

// Each private slot runs against fresh objects: init builds them before every test and cleanup
// destroys them after it, so no test sees another's edits.
class ConfigWindowTest : public QObject {
  Q_OBJECT

 private:
  // Scratch folder holding the copied situation file and the settings file, emptied and removed
  // around each test.
  fs::path dir;
  std::unique_ptr<RecordingUi> ui;
  std::unique_ptr<Session> session;
  std::unique_ptr<ConfigWindow> window;
  // Counts calls of the reinit-view callback installed in init; tests compare it to the number of
  // changes that must rebuild the view.
  int reinits = 0;

  // Looks up a control by object name anywhere under the window; qFatal stops the whole run with
  // the missing name, so a renamed control is reported at once.
  template <typename T>
  T* child(const char* name) const {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
  }
  // Reads one box of the shading page; the first argument picks the light, and the tests use
  // column 0 for position, 1 for ambient, 2 for diffuse and 3 for specular.
  QString light(int l, int column, int i) const { return window->lightBox(l, column, i)->text(); }
  // Clears the box and types key by key, so the window gets the same edit signals a user would
  // cause.
  void typeLight(int l, int column, int i, const QString& text) {
    QLineEdit* box = window->lightBox(l, column, i);
    box->clear();
    QTest::keyClicks(box, text);
  }

 private Q_SLOTS:
  // The example is copied so that saving never writes into the source tree; remove_all first
  // clears anything left by an aborted run.
  void init() {
    dir = fs::temp_directory_path() / "tarvelo_config_window";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TARVELO_SOURCE_DIR) / "examples/Base.dat", dir / "Base.dat");
    ui = std::make_unique<RecordingUi>();
    session = std::make_unique<Session>(*ui);
    session->setup.settingsFile = dir / "settings.ini";
    loadSituationAtStartUp(*session, dir / "Base.dat");
    // Set after loading, so the path the tests compare against is this one whatever the loaded
    // file holds.
    session->setup.config.Chemin_fichier = "/data/iso/";
    window = std::make_unique<ConfigWindow>(*session);
    reinits = 0;
    // The counter is reset before the callback is installed, so only changes made by the test
    // itself are counted.
    window->setReinitView([this] { ++reinits; });
  }
  // Destroys in reverse order of construction, so the window never outlives the session it was
  // built over.
  void cleanup() {
    window.reset();
    session.reset();
    ui.reset();
    fs::remove_all(dir);
  }

  void opensOnTheGeneralPageWithTheCurrentValues() {
    session->setup.config.zoomFactor = 0.25f;
    session->setup.config.background = Couleur_Vers_RGB(0x102030);
    session->display.PathPoints[0] = {0, 0, 0, 1, 0, 0};
    window->show();
    QCOMPARE(window->windowTitle(), QStringLiteral("Configuration logiciel"));
    QCOMPARE(window->currentPage(), QStringLiteral("OPTIONS"));
    QVERIFY(child<QWidget>("FrameGeneral")->isVisible());
    QVERIFY(!child<QWidget>("FrameCouleur")->isVisible());
    QCOMPARE(child<QLineEdit>("Text_Facteur_Zoom")->text(), QStringLiteral("0.25"));
    QCOMPARE(child<QLineEdit>("Text_Chemin_Fichier")->text(), QStringLiteral("/data/iso/"));
    QCOMPARE(swatchColour(*window, "Picture_Piece"), QColor(192, 192, 192));
    QCOMPARE(swatchColour(*window, "Picture_Parcours"), QColor(255, 0, 0));
    QCOMPARE(swatchColour(*window, "Picture_FondEcran"), toQColor(0x102030));
    QCOMPARE(child<QComboBox>("ComboLangue")->currentText(), QStringLiteral("Français"));

    // The root item carries the situation's path; its first child is the shading page that a later
    // test clicks.
    const QTreeWidgetItem* root = window->pageTree()->topLevelItem(0);
    QCOMPARE(root->text(0), toQt(dir / "Base.dat"));
    QVERIFY(root->isExpanded());
    QCOMPARE(root->child(0)->text(0), QStringLiteral("Ombrage"));
    screenshot(*window, "config_window_general");

    // The zoom factor follows every keystroke.
    QLineEdit* zoom = child<QLineEdit>("Text_Facteur_Zoom");
    // Clearing and typing "0.5" updates the value on each keystroke; appending "x" gives "0.5x",
    // which does not parse, so the last good value 0.5 stays.
    zoom->clear();
    QTest::keyClicks(zoom, QStringLiteral("0.5"));
    QCOMPARE(session->setup.config.zoomFactor, 0.5f);
    QTest::keyClicks(zoom, QStringLiteral("x"));
    QCOMPARE(session->setup.config.zoomFactor, 0.5f);
  }

  // The user's comparison tolerance and resolution limit: shown as held, a typed value kept
  // when it is one; when not, marked, and the value shown at opening holds.
  void preferencesOfTheUserAreTypedOnTheGeneralPage() {
    session->setup.user.compareTolerance = 0.02;
    // 24e6 must be shown as "24000000", a whole number without an exponent.
    session->setup.user.maxNodes = 24e6;
    window->show();
    QLineEdit* tolerance = child<QLineEdit>("Text_Tolerance_Comparaison");
    QLineEdit* nodes = child<QLineEdit>("Text_Limite_Noeuds");
    QCOMPARE(tolerance->text(), QStringLiteral("0.02"));
    QCOMPARE(nodes->text(), QStringLiteral("24000000"));
    struct Typed {
      QLineEdit* box;
      const char* text;
      bool kept;
    };
    // The tolerance accepts zero but not negatives or text; the node limit refuses zero,
    // fractions, empty text and the large value.
    const Typed cases[] = {
        {tolerance, "0.1", true},  {tolerance, "0", true},      {tolerance, "-0.1", false},
        {tolerance, "abc", false}, {nodes, "50000000", true},   {nodes, "0", false},
        {nodes, "2.5", false},     {nodes, "900000000", false}, {nodes, "", false},
    };
    for (const Typed& c : cases) {
      c.box->clear();
      QTest::keyClicks(c.box, QString::fromLatin1(c.text));
      // Expected values start from the opening values in every case: a refused entry restores what
      // was shown at opening, not the last kept value. For example, after "0" is kept, typing
      // "-0.1" leaves the tolerance at 0.02, not 0.
      double tol = 0.02;
      double max = 24e6;
      // The conditional yields an lvalue, so the parsed text is assigned to whichever expectation
      // belongs to the box typed into.
      if (c.kept) (c.box == tolerance ? tol : max) = std::stod(c.text);
      QCOMPARE(session->setup.user.compareTolerance, tol);
      QCOMPARE(session->setup.user.maxNodes, max);
      // A kept value leaves the box unstyled; a refused one marks it with a style sheet.
      QCOMPARE(c.box->styleSheet().isEmpty(), c.kept);
    }
  }

  void shadingPageShowsTheLightsInMemory() {
    session->setup.config.lights[1].position = {-1, -2.5f, -3, 1};
    session->setup.config.lights[0].ambient = {0.3f, 0.2f, 0.1f, 1};
    window->show();
    // Before any fill the boxes hold their own defaults.
    QCOMPARE(light(1, 1, 0), QStringLiteral("0.12"));
    // Clicking the centre of the tree item switches to the shading page, and that switch fills the
    // boxes from memory.
    QTreeWidgetItem* shading = window->pageTree()->topLevelItem(0)->child(0);
    const QRect place = window->pageTree()->visualItemRect(shading);
    QTest::mouseClick(window->pageTree()->viewport(), Qt::LeftButton, {}, place.center());
    QCOMPARE(window->currentPage(), QStringLiteral("COULEUR"));
    QVERIFY(child<QWidget>("FrameCouleur")->isVisible());
    QVERIFY(!child<QWidget>("FrameGeneral")->isVisible());
    QCOMPARE(light(1, 0, 0), QStringLiteral("-1"));
    QCOMPARE(light(1, 0, 1), QStringLiteral("-2.5"));
    QCOMPARE(light(0, 1, 0), QStringLiteral("0.3"));
    QCOMPARE(light(0, 1, 2), QStringLiteral("0.1"));
    QCOMPARE(light(0, 0, 2), QStringLiteral("8000"));
    QVERIFY(child<QCheckBox>("Lampe2")->isChecked());
    screenshot(*window, "config_window_shading");

    // The sort page hides both frames; an unknown page name is ignored, and the current page stays
    // as it was.
    window->showPage(QStringLiteral("TRI"));
    QVERIFY(!child<QWidget>("FrameCouleur")->isVisible());
    QVERIFY(!child<QWidget>("FrameGeneral")->isVisible());
    window->showPage(QStringLiteral("NOPE"));
    QCOMPARE(window->currentPage(), QStringLiteral("TRI"));
  }

  void lampTakesTheBoxesAndTheSecondLight() {
    window->show();
    window->showPage(QStringLiteral("COULEUR"));
    // Set straight in memory rather than through a box; the check below shows that the lamp
    // command leaves this component as it is.
    session->setup.config.lights[0].ambient[3] = 0.5f;
    typeLight(0, 0, 2, QStringLiteral("5000"));
    typeLight(1, 2, 1, QStringLiteral("0.75"));
    // Text that does not parse is stored as 0, so the first specular component becomes 0.
    typeLight(1, 3, 0, QStringLiteral("abc"));
    // Once the page is filled the second lamp box is checked, so this click unchecks it and the
    // command gives light mode 1; the second click checks it again and gives mode 2.
    QTest::mouseClick(child<QCheckBox>("Lampe2"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("CommandLampe"), Qt::LeftButton);
    const Configuration& config = session->setup.config;
    QCOMPARE(config.lightMode, int16_t(1));
    QCOMPARE(config.lights[0].position, (std::array<float, 4>{0, 0, 5000, 1}));
    // Only the typed component changes; the other diffuse values come from what the boxes already
    // held.
    QCOMPARE(config.lights[1].diffuse, (std::array<float, 4>{0.3f, 0.75f, 0.3f, 1}));
    QCOMPARE(config.lights[1].specular, (std::array<float, 4>{0, 1, 1, 1}));
    QCOMPARE(config.lights[0].ambient[3], 0.5f);
    QCOMPARE(reinits, 1);

    QTest::mouseClick(child<QCheckBox>("Lampe2"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("CommandLampe"), Qt::LeftButton);
    QCOMPARE(config.lightMode, int16_t(2));
  }

  void transparencySliderSetsAlphaThenRebuilds() {
    window->show();
    // The window must be active so that moving the focus later produces the focus-out that settles
    // the slider.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->showPage(QStringLiteral("COULEUR"));
    QSlider* slider = child<QSlider>("sldAlpha");
    QCOMPARE(slider->value(), 0);  // opaque
    const int repaints = ui->repaints;
    // Holding the slider down imitates a drag: the alpha and the repaint follow at once, and the
    // rebuild waits for the release.
    slider->setSliderDown(true);
    // The slider runs from 0, opaque, to 100; alpha is 1 minus value/100, so 100 gives 0.
    slider->setValue(100);  // "Total"
    QCOMPARE(session->setup.config.globalAlpha, 0.0f);
    QVERIFY(ui->repaints > repaints);
    QCOMPARE(reinits, 0);  // the lists wait for the slider to settle
    slider->setSliderDown(false);
    QCOMPARE(reinits, 1);

    // From the keyboard the slider settles when it loses the focus.
    slider->setFocus();
    // PageDown moves by the slider's default page step of 10, from 100 to 90, so the alpha becomes
    // 0.1; no rebuild happens until the focus leaves.
    QTest::keyClick(slider, Qt::Key_PageDown);
    QCOMPARE(session->setup.config.globalAlpha, 0.1f);
    QCOMPARE(reinits, 1);
    child<QLineEdit>("LightPosition1_0")->setFocus();
    QCOMPARE(reinits, 2);
  }

  void languageChoiceSelectsItsTexts() {
    window->show();
    QComboBox* combo = child<QComboBox>("ComboLangue");
    combo->setFocus();
    // One step down from "Français" selects the next language; the message texts switch at once,
    // and a single box asks for a restart.
    QTest::keyClick(combo, Qt::Key_Down);  // "English US"
    QCOMPARE(combo->currentText(), QStringLiteral("English US"));
    QCOMPARE(session->setup.user.MYLangId, 1033);
    QCOMPARE(session->Msg(154), std::string("Root or Null Directory forbiden"));
    QCOMPARE(ui->boxes.size(), size_t(1));
    QCOMPARE(ui->boxes[0].text,
             std::string("You must restart the program to get the right settings"));
  }

  void folderChoiceRefusesARoot() {
    window->show();
    QString answer;
    // The folder dialog is replaced by a stub returning the answer that the test sets.
    window->setFolderChooser([&](QWidget*) { return answer; });
    // A root folder and an empty answer, as from a cancelled dialog, are both refused with a
    // message, and the stored path is left unchanged.
    for (const QString& refused : {QStringLiteral("/"), QString()}) {
      answer = refused;
      ui->boxes.clear();
      QTest::mouseClick(child<QPushButton>("Command_Chemin"), Qt::LeftButton);
      QCOMPARE(ui->boxes.size(), size_t(1));
      QCOMPARE(ui->boxes[0].text, std::string("Répertoire Racine ou Null  interdit"));
      QCOMPARE(session->setup.config.Chemin_fichier, std::string("/data/iso/"));
    }
    answer = toQt(dir);
    QTest::mouseClick(child<QPushButton>("Command_Chemin"), Qt::LeftButton);
    // The accepted folder is stored with a trailing slash appended.
    const std::string chosen = dir.string() + "/";
    QCOMPARE(session->setup.config.Chemin_fichier, chosen);
    QCOMPARE(child<QLineEdit>("Text_Chemin_Fichier")->text(), QString::fromStdString(chosen));
  }

  void colourButtonsSetTheirColours() {
    window->show();
    QColor answer;
    // The colour dialog is replaced by a stub; an invalid QColor stands for a cancel.
    window->setColourChooser([&](const QColor&, QWidget*) { return answer; });
    answer = QColor(10, 20, 30);
    QTest::mouseClick(child<QPushButton>("Command_Couleur_Piece"), Qt::LeftButton);
    answer = QColor(255, 128, 0);
    QTest::mouseClick(child<QPushButton>("Command_Couleur_Picture_Parcours"), Qt::LeftButton);
    answer = QColor(0, 0, 64);
    QTest::mouseClick(child<QPushButton>("Command_Couleur_fond_ecran"), Qt::LeftButton);
    const MeshRecord& part = session->part.mesh;
    // Colours pack as red + 256·green + 65536·blue; (10, 20, 30) gives 10 + 5120 + 1966080 =
    // 1971210.
    QCOMPARE(RGB_Vers_Couleur(part.red, part.green, part.blue), 10 + 256 * 20 + 65536 * 30);
    QCOMPARE(session->setup.user.Couleur_Piece, 10 + 256 * 20 + 65536 * 30);
    const PathPoint& path = session->display.PathPoints[0];
    QCOMPARE(RGB_Vers_Couleur(path.r, path.g, path.b), 255 + 256 * 128);
    const Rgb& background = session->setup.config.background;
    QCOMPARE(RGB_Vers_Couleur(background.r, background.g, background.b), 65536 * 64);
    QCOMPARE(swatchColour(*window, "Picture_FondEcran"), QColor(0, 0, 64));
    // Each of the three accepted choices rebuilds the view once.
    QCOMPARE(reinits, 3);

    // Cancelled: nothing changes.
    answer = QColor();
    QTest::mouseClick(child<QPushButton>("Command_Couleur_fond_ecran"), Qt::LeftButton);
    QCOMPARE(reinits, 3);
  }

  void saveWritesTheSituationAndClosingTheSettings() {
    window->show();
    QLineEdit* zoom = child<QLineEdit>("Text_Facteur_Zoom");
    zoom->clear();
    QTest::keyClicks(zoom, QStringLiteral("0.35"));
    // Saving writes the zoom into the VUE section of the situation file, but not the settings
    // file, as the next check shows.
    window->saveAction()->trigger();
    const fs::path situation = dir / "Base.dat";
    QCOMPARE(ReadIniString("VUE", "Facteur_Zoom", situation), std::string("0.35"));
    QCOMPARE(window->pageTree()->topLevelItem(0)->text(0), toQt(situation));

    QVERIFY(!fs::exists(session->setup.settingsFile));
    session->setup.user.MYLangId = 1093;
    // Quitting hides the window and writes the user settings, including the language id.
    window->quitAction()->trigger();
    QVERIFY(!window->isVisible());
    QCOMPARE(GetUserSetting(session->setup.settingsFile, "MYLangId"), std::string("1093"));

    // Esc closes the window too, and writes the settings again.
    window->show();
    session->setup.user.MYLangId = 1033;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QCOMPARE(GetUserSetting(session->setup.settingsFile, "MYLangId"), std::string("1033"));
  }
};

}  // namespace tarvelo

// Builds the application and runs every private slot, with init before and cleanup after each one.
QTEST_MAIN(tarvelo::ConfigWindowTest)
#include "config_window_test.moc"
