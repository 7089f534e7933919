// The tool definition window over a session: its fields from each tool type, the refusal of a
// field, OK through the situation file and back, Esc and Enter, and its opening from the main
// window.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "app/tool_library.hpp"
#include "config/ini_file.hpp"
#include "ports/memory_ports.hpp"
#include "ui/gl_support.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/session_tree_widget.hpp"
#include "ui/tool_window.hpp"

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

// One tool of each type, slots 1..5, with a holder on the cone; slot 6 empty.
const char* const kLibrary[] = {
    "[LIB_OUTIL]",     "Nom=Essai",     "Nb_Outil=6",      "",
    "[Outil1]",        "Type=1",        "Diametre=10",     "RayonCoin=5",
    "DiametreCorp=10", "LG=60",         "LG_Coupe=25",     "LG_Prog=5",
    "[Outil2]",        "Type=2",        "Nom=Ébauche 16",  "Diametre=16",
    "DiametreCorp=16", "LG=75",         "LG_Coupe=30",     "[Outil3]",
    "Type=3",          "Diametre=12",   "RayonCoin=1.5",   "DiametreCorp=12",
    "LG=70",           "LG_Coupe=28",   "[Outil4]",        "Type=4",
    "Diametre=10",     "DiametreBou=2", "AngleCone=45",    "LgCone=4",
    "DiametreCorp=10", "LG=50",         "LG_Coupe=12",     "[Porte_Outil4]",
    "NB_Point=4",      "Dec_Z=35",      "P1=8.0,0.0",      "P2=16.0,0.0",
    "P3=16.0,40.0",    "P4=25.0,40.0",  "[Outil5]",        "Type=5",
    "Diametre=8",      "AngleCone=59",  "LgCone=2.403442", "DiametreCorp=8",
    "LG=90",           "LG_Coupe=45",
};

// Joins the library lines with CRLF; written in binary mode by its callers, so the endings reach
// the file unchanged.
std::string libraryBytes() {
  std::string bytes;
  for (const char* line : kLibrary) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

// Saves a picture of a window when TARVELO_SCREENSHOT_DIR names a folder.
void screenshot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("TARVELO_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  // Also lets the window settle before the grab, so the picture shows the final layout.
  QTest::qWait(200);  // the zones' animation and the first paint
  window.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Clears by select-all and Delete and then types key by key, so the field sees the edits as
// keyboard input, as a user's would be.
void retype(QLineEdit* box, const QString& text) {
  box->setFocus(Qt::MouseFocusReason);
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClicks(box, text);
}

// Leaves a field for the next one as Tab does, and lets the check run.
void leave(QLineEdit* box, QLineEdit* next) {
  // QVERIFY returns only from this helper; the caller goes on even if the focus was elsewhere.
  QVERIFY(box->hasFocus());
  next->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
}

}  // namespace

class ToolWindowTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { setDefaultSurfaceFormat(); }

 private:
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<RecordingUi> ui;
  std::unique_ptr<Session> session;
  std::unique_ptr<ToolWindow> window;
  // What the window's chooser returns; openOn sets it, and a test may change it later to stand for
  // another node chosen in the tree.
  int chosen = 1;

  fs::path situation() const { return session->setup.CheminSituation; }
  // Reads the situation file on disk, so it checks what was written, not the table in memory.
  std::string key(const char* section, const char* name) const {
    return ReadIniString(section, name, situation());
  }
  QString text(ToolField f) const { return window->field(f)->text(); }
  bool shown(ToolField f) const { return window->field(f)->isVisible(); }
  // Texts of the message boxes RecordingUi has recorded, in the order they were shown.
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : ui->boxes)
      texts.push_back(box.text);
    return texts;
  }
  void openOn(int n) {
    chosen = n;
    window->open();
    // Waits for the window to be active, not just exposed, since the focus checks depend on it.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }

 private Q_SLOTS:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    ui = std::make_unique<RecordingUi>();
    session = std::make_unique<Session>(*ui);
    const fs::path file = toPath(dir->filePath(QStringLiteral("Base.dat")));
    std::ofstream(file, std::ios::binary) << libraryBytes();
    session->setup.CheminSituation = file;
    Charger_Situation(*session, file);
    QVERIFY(session->run.SituationChargee);
    // The chooser captures this and reads chosen at each call, so changing chosen later takes
    // effect.
    window = std::make_unique<ToolWindow>(*session, [this] { return chosen; });
  }
  void cleanup() {
    window.reset();
    session.reset();
  }

  void eachTypeShowsItsFieldsAndButtons_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("type");  // its button alone pressed; none for an empty slot
    QTest::addColumn<bool>("radius");
    QTest::addColumn<bool>("angle");
    QTest::addColumn<bool>("tip");
    // Index of the reference button expected checked; its other button, 1 - reference, must be
    // unchecked.
    QTest::addColumn<int>("reference");
    QTest::addColumn<QString>("designation");
    // Slot 2 shows the Nom from its section as designation; the other slots show one built from
    // number, type and dimensions.
    QTest::newRow("ball") << 1 << int{kToolBall} << false << false << false << 1
                          << QStringLiteral("T1  FB10");
    QTest::newRow("flat") << 2 << int{kToolFlat} << false << false << false << 1
                          << QStringLiteral("Ébauche 16");
    QTest::newRow("torus") << 3 << int{kToolTorus} << true << false << false << 0
                           << QStringLiteral("T3  FT12R1.5");
    QTest::newRow("cone") << 4 << int{kToolCone} << false << true << true << 1
                          << QStringLiteral("T4  FC 10 A 45");
    QTest::newRow("drill") << 5 << int{kToolDrill} << false << true << false << 0
                           << QStringLiteral("T5  Foret 8 A 59");
    QTest::newRow("empty") << 6 << int{kToolEmpty} << false << false << false << 0
                           << QStringLiteral("Emplacement Vide");
  }
  void eachTypeShowsItsFieldsAndButtons() {
    QFETCH(int, slot);
    QFETCH(int, type);
    QFETCH(bool, radius);
    QFETCH(bool, angle);
    QFETCH(bool, tip);
    QFETCH(int, reference);
    QFETCH(QString, designation);
    // Watched on their way to the drawing area, which still draws them (the screenshots).
    ToolRecord* drawn = nullptr;
    // The earlier handler is captured by value and still called, so the drawing goes on while the
    // test checks that the record passed is the very one in the magazine table, by address.
    window->onToolChanged = [&, draw = window->onToolChanged](const ToolRecord& t,
                                                              const HolderRecord& h) {
      drawn = &session->magazine.tools[static_cast<size_t>(slot)];
      QCOMPARE(&t, drawn);
      draw(t, h);
    };
    std::vector<HolderPoint> loaded;
    window->onHolderLoaded = [&, load = window->onHolderLoaded](const HolderRecord& h) {
      loaded = h.points;
      load(h);
    };
    openOn(slot);
    QCOMPARE(window->windowTitle(), QStringLiteral("Dessin Porte-outil %1").arg(slot));
    QCOMPARE(window->toolNumberBox()->text(), QString::number(slot));
    QCOMPARE(window->designationBox()->text(), designation);
    for (int16_t t = kToolBall; t <= kToolDrill; ++t)
      QCOMPARE(window->typeButton(typeButtonId(t))->isChecked(), t == type);
    QVERIFY(window->referenceButton(reference)->isChecked());
    QVERIFY(!window->referenceButton(1 - reference)->isChecked());
    QCOMPARE(shown(ToolField::RayonCoin), radius);
    QCOMPARE(shown(ToolField::AngleCone), angle);
    QCOMPARE(shown(ToolField::DiametreBou), tip);
    for (ToolField f : {ToolField::Diametre, ToolField::DiametreCorp, ToolField::LG,
                        ToolField::LG_Coupe, ToolField::Dec_Z})
      QVERIFY(shown(f));
    QVERIFY(drawn);
    // Only slot 4 has a holder section, with NB_Point=4, so only it loads points.
    QCOMPARE(loaded.size(), slot == 4 ? 4u : 0u);
    if (slot == 4) {
      // Dec_Z comes from the holder section, not the tool section.
      QCOMPARE(text(ToolField::Dec_Z), QStringLiteral("35"));
      QCOMPARE(text(ToolField::DiametreBou), QStringLiteral("2"));
    }
    // On opening, zones 0 and 1 are open and zones 2 and 3 closed.
    QVERIFY(window->zoneOpen(0) && window->zoneOpen(1));
    QVERIFY(!window->zoneOpen(2) && !window->zoneOpen(3));
    screenshot(*window,
               QStringLiteral("tool_window_%1").arg(QString::fromLatin1(QTest::currentDataTag())));
  }

  // A refused field is marked beside itself, its messages shown in turn, and keeps the focus.
  void refusedFieldIsMarkedAndKeepsTheFocus() {
    openOn(4);
    QLineEdit* angle = window->field(ToolField::AngleCone);
    retype(angle, QStringLiteral("0"));
    leave(angle, window->field(ToolField::DiametreBou));
    QTRY_VERIFY(angle->hasFocus());
    // The box text keeps a leading space that the field message drops; the tooltip keeps it.
    QCOMPARE(boxTexts(), std::vector<std::string>{" Angle nul ou >=90 interdit"});
    QCOMPARE(window->fieldMessage(ToolField::AngleCone),
             QStringLiteral("Angle nul ou >=90 interdit"));
    QCOMPARE(angle->toolTip(), QStringLiteral(" Angle nul ou >=90 interdit"));
    QVERIFY(!angle->styleSheet().isEmpty());

    // OK refuses too while the field holds what was refused; nothing is written.
    const std::string before = key("Outil4", "AngleCone");
    QVERIFY(!window->confirm());
    // Two boxes: the one raised on leaving the field and the one raised by OK.
    QCOMPARE(ui->boxes.size(), 2u);
    QCOMPARE(key("Outil4", "AngleCone"), before);

    // A cone longer than the tool: LG 50, 4 / tan(2°) = 114.5
    retype(angle, QStringLiteral("2"));
    leave(angle, window->field(ToolField::DiametreBou));
    QTRY_VERIFY(angle->hasFocus());
    // The length is shown with six decimals.
    QCOMPARE(ui->boxes.back().text, " Lg Cone supérieur à longueur outil : 114.545013");
    screenshot(*window, QStringLiteral("tool_window_refused"));

    // Corrected, the mark goes and the designation follows the angle.
    retype(angle, QStringLiteral("30"));
    leave(angle, window->field(ToolField::DiametreBou));
    // Accepted now, the focus moves on to the next field.
    QTRY_VERIFY(window->field(ToolField::DiametreBou)->hasFocus());
    QCOMPARE(window->fieldMessage(ToolField::AngleCone), QString());
    QVERIFY(angle->styleSheet().isEmpty());
    // The designation is rebuilt from the diameter and the new angle.
    QCOMPARE(window->designationBox()->text(), QStringLiteral("T4  FC 10 A 30"));

    QLineEdit* tip = window->field(ToolField::DiametreBou);
    // A tip of 12 is wider than the tool diameter of 10, so it is refused.
    retype(tip, QStringLiteral("12"));
    leave(tip, window->field(ToolField::Dec_Z));
    QTRY_VERIFY(tip->hasFocus());
    QCOMPARE(window->fieldMessage(ToolField::DiametreBou),
             QStringLiteral("Diamètre de bout d'outil doit être inférieur au Diamètre outil"));
  }

  // Every field typed, a type and a reference chosen, the holder drawn; OK, the situation
  // loaded again and the window opened again show every value as it was typed.
  void okThenReloadShowsWhatWasTyped() {
    openOn(3);
    // Changing the type changes the visible fields at once: the cone shows the angle and hides the
    // corner radius.
    window->typeButton(typeButtonId(kToolCone))->click();  // torus becomes a cone
    QVERIFY(shown(ToolField::AngleCone) && !shown(ToolField::RayonCoin));
    const std::pair<ToolField, QString> typed[] = {
        {ToolField::Diametre, QStringLiteral("12.5")},
        {ToolField::DiametreCorp, QStringLiteral("12")},
        {ToolField::LG, QStringLiteral("64")},
        {ToolField::LG_Coupe, QStringLiteral("22.5")},
        {ToolField::DiametreBou, QStringLiteral("3")},
        {ToolField::AngleCone, QStringLiteral("30")},
        {ToolField::Dec_Z, QStringLiteral("41.25")},
    };
    for (const auto& [f, value] : typed) {
      retype(window->field(f), value);
      // Each field is left for the designation box so its check runs before the next one is typed.
      leave(window->field(f), window->designationBox());
    }
    window->referenceButton(0)->click();
    // Reference 0 sets LG_Prog to 0 in the table as soon as it is clicked, before OK.
    QCOMPARE(session->magazine.tools[3].LG_Prog, 0.0);
    // The drawn profile is replaced by a fixed one; after the reload its points come back less 80
    // in Z and at one decimal, e.g. 120.06 - 80 = 40.06 read back as 40.1 and 6.04 as 6.
    window->holderProfile = [] {
      return std::vector<HolderPoint>{{6.04, 80}, {16, 80}, {16, 120.06}, {30, 120.06}};
    };
    int confirmed = 0;
    window->onConfirmed = [&] { ++confirmed; };
    // Return in the designation box acts as OK.
    QTest::keyClick(window->designationBox(), Qt::Key_Return);
    QCOMPARE(confirmed, 1);
    // No message box was raised by the OK.
    QVERIFY(ui->boxes.empty());
    QVERIFY(window->isVisible());  // OK does not close
    QCOMPARE(session->tree.find("Outil_3")->text, "T3  FC 12.5 A 30");
    // The OK also updates the tree node: its text to the new designation and its image to 5.
    QCOMPARE(session->tree.find("Outil_3")->image, 5);

    // Cancel, then everything from the file again.
    window->cancelButton()->click();
    QVERIFY(!window->isVisible());
    QCOMPARE(toQt(key("Outil3", "Diametre")), QStringLiteral("12.5"));
    // The in-memory records are wiped so every value checked below must come from the file.
    session->magazine.tools[3] = ToolRecord{};
    session->magazine.holders[3] = HolderRecord{};
    Charger_Situation(*session, situation());
    // An empty status shows the reload raised no message.
    QVERIFY(ui->status.empty());
    openOn(3);
    for (const auto& [f, value] : typed)
      QCOMPARE(text(f), value);
    QVERIFY(window->typeButton(typeButtonId(kToolCone))->isChecked());
    QCOMPARE(window->designationBox()->text(), QStringLiteral("T3  FC 12.5 A 30"));
    const ToolRecord& tool = session->magazine.tools[3];
    QCOMPARE(tool.Type, kToolCone);
    // Derived from the typed values: (12.5 - 3) / 2 / tan(30°) = 4.75 / 0.57735 ≈ 8.227241.
    QCOMPARE(tool.LgCone, 8.227241);
    QCOMPARE(session->magazine.holders[3].points,
             (std::vector<HolderPoint>{{6, 0}, {16, 0}, {16, 40.1}, {30, 40.1}}));
    QCOMPARE(toQt(key("Outil1", "LG_Prog")), QStringLiteral("5"));  // other tools untouched
  }

  void escCancelsAndEnterConfirms() {
    openOn(2);
    // The value on disk before the edit, to show Escape writes nothing.
    const std::string before = key("Outil2", "Diametre");
    retype(window->field(ToolField::Diametre), QStringLiteral("20"));
    window->designationBox()->setFocus();
    QTest::keyClicks(window->designationBox(), QStringLiteral(" fini"));
    int escapes = 0;
    window->onEscape = [&] { ++escapes; };
    // Escape hides the window and calls onEscape once.
    QTest::keyClick(window->designationBox(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QCOMPARE(escapes, 1);
    // Nothing written; the table keeps the edit, the node takes the typed designation.
    QCOMPARE(key("Outil2", "Diametre"), before);
    // The typed diameter is already in the table even though nothing was written.
    QCOMPARE(session->magazine.tools[2].Diametre, 20.0);
    QCOMPARE(session->tree.find("Outil_2")->text, "Ébauche 16 fini");
    // Nom keeps its old value while the tree node shows the edited designation.
    QCOMPARE(session->magazine.tools[2].Nom, "Ébauche 16");

    // The window opened again reads the table, with the edit still in it.
    openOn(2);
    QCOMPARE(text(ToolField::Diametre), QStringLiteral("20"));
    // Enter from the keypad in another field confirms too, writing the kept edit to the file.
    QTest::keyClick(window->field(ToolField::LG), Qt::Key_Enter);
    QCOMPARE(toQt(key("Outil2", "Diametre")), QStringLiteral("20"));
  }

  // Edits go to the tool the tree names at the moment of each edit.
  void editsFollowTheChosenTool() {
    openOn(1);
    chosen = 5;
    // open on a window already shown reloads nothing, so the fields still show tool 1.
    window->open();  // only brought forward: the fields stay
    QCOMPARE(window->toolNumberBox()->text(), QStringLiteral("1"));
    retype(window->field(ToolField::LG), QStringLiteral("33"));
    // The edit goes to tool 5, the one the chooser names at the moment of the edit, while tool 1
    // keeps its LG of 60.
    QCOMPARE(session->magazine.tools[5].LG, 33.0);
    QCOMPARE(session->magazine.tools[1].LG, 60.0);
  }

  void zonesOpenAndClose() {
    openOn(1);
    window->toggleZone(2);
    QVERIFY(window->zoneOpen(2));
    window->toggleZone(1);  // refused while zone 2 is moving
    QVERIFY(window->zoneOpen(1));
    // Waits for the movement to end before the next toggle is accepted.
    QTRY_VERIFY(!window->zoneMoving());
    // With zone 2 open, its Calques frame is visible.
    QVERIFY(window->frame(QStringLiteral("Calques"))->isVisible());
    window->toggleZone(0);
    // Closing zone 0 hides the tool fields once its movement ends.
    QTRY_VERIFY(!window->field(ToolField::Diametre)->isVisible());
    QVERIFY(!window->zoneOpen(0));
    QVERIFY(window->frame(QStringLiteral("Elements")) != nullptr);
    QCOMPARE(window->chainButton()->toolTip(),
             QStringLiteral("Créer Polyligne pour définir Porte-outil"));
  }

  void openedFromTheMainWindow() {
    // A folder of its own for the situation and the settings file, apart from the one init made.
    QTemporaryDir home;
    const fs::path base = toPath(home.filePath(QStringLiteral("Base.dat")));
    std::ofstream(base, std::ios::binary) << libraryBytes();
    MainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    StartUpOptions options;
    options.situation = base;
    options.settingsFile = toPath(home.filePath(QStringLiteral("settings.ini")));
    main.startUp(options);
    // Choosing the Outil_4 node makes the command open the window on tool 4.
    main.tree()->setCurrentItem(main.tree()->itemForKey("Outil_4"));
    main.runCommand("DefinirOutil");
    ToolWindow* tools = main.toolWindow();
    QVERIFY(tools->isVisible());
    // The window opened from the main window is not modal.
    QVERIFY(!tools->isModal());
    QCOMPARE(tools->windowTitle(), QStringLiteral("Dessin Porte-outil 4"));
    retype(tools->designationBox(), QStringLiteral("Chanfrein 90"));
    QVERIFY(tools->confirm());
    // The confirmed designation reaches the main window's tree node.
    QCOMPARE(main.tree()->itemForKey("Outil_4")->text(0), QStringLiteral("Chanfrein 90"));
    tools->close();
  }
};

QTEST_MAIN(ToolWindowTest)
#include "tool_window_test.moc"
