// The stock, program-origin and G77 windows over a session.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "base/text.hpp"
#include "iso/full_interpreter.hpp"
#include "ports/memory_ports.hpp"
#include "ui/g77_window.hpp"
#include "ui/origin_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/stock_window.hpp"

namespace tarvelo {

namespace {

// The G77 window as the main window's UiPort drives it.
class G77Ui : public RecordingUi {
 public:
  // Records the call as RecordingUi does, then forwards it to the real window when one is
  // attached, then runs the test's hook. This lets the core's calls drive the window.
  void showG77Window(bool visible, std::string_view text,
                     std::span<const uint32_t> colours) override {
    RecordingUi::showG77Window(visible, text, colours);
    if (window) window->update(visible, text, colours);
    if (afterShow) afterShow();
  }
  G77TraceWindow* window = nullptr;
  std::function<void()> afterShow;
};

// Saves a picture of a window when TARVELO_SCREENSHOT_DIR names a folder.
void screenshot(QWidget& window, const char* name) {
  // Pictures are taken only when the variable names a folder. The 50 ms wait gives the window time
  // to paint.
  const QString folder = qEnvironmentVariable("TARVELO_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QTest::qWait(50);
  window.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

void type(QLineEdit* box, const QString& text) {
  // Clearing and then typing key by key makes the window see the change as user edits, each one
  // handled as it arrives.
  box->clear();
  QTest::keyClicks(box, text);
}

QStringList lines(const QPlainTextEdit* area) {
  return area->toPlainText().split(QLatin1Char('\n'));
}

QColor lineColour(const QPlainTextEdit* area, int line) {
  const QTextBlock block = area->document()->findBlockByNumber(line);
  // A line's colour is read from the format of its first text fragment.
  return block.begin().fragment().charFormat().foreground().color();
}

}  // namespace

class SmallWindowsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<G77Ui> ui;
  std::unique_ptr<Session> session;
  std::filesystem::path dir;

  // The size nodes start as "?", so their expected labels can only come from the stock window.
  void addStockNodes() {
    session->tree.add("", "BRUT", "Brut Usinage", 8);
    for (const char* key : {"X_Maxi", "Y_Maxi", "Z_Maxi"})
      session->tree.add("BRUT", key, "?", 14);
  }
  std::string nodeText(const char* key) const { return session->tree.find(key)->text; }

  void analyse(const std::string& program) {
    const auto path = dir / "prog.nc";
    // Written in binary so the newlines reach the file unchanged. Analysis of the program must
    // succeed before any block is executed.
    std::ofstream(path, std::ios::binary) << program;
    session->run.FichierIso = path.string();
    QVERIFY(Analyser_Fichier(*session, path, true));
  }
  void execute(std::string line) {
    BlockRun run;
    run.lineNumber = 1;
    Executer_Bloc(*session, line, run);
  }

 private Q_SLOTS:
  void init() {
    ui = std::make_unique<G77Ui>();
    session = std::make_unique<Session>(*ui);
    dir = std::filesystem::temp_directory_path() / "tarvelo_small_windows";
    std::filesystem::create_directories(dir);
  }
  void cleanup() {
    // The session goes before the ui it was built on. The temp folder is shared by all tests and
    // removed each time.
    session.reset();
    ui.reset();
    std::filesystem::remove_all(dir);
  }

  void stockSizesSetTheStockAndTheTree_data() {
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("node");
    // Rows: a negative size is stored as its absolute value, and text that is not a number gives
    // 0. Each row lists its expected node label.
    QTest::newRow("X negative") << 0 << "-250" << 250.0 << "Longueur (X) :250";
    QTest::newRow("Y decimal") << 1 << "42.5" << 42.5 << "Largeur  (Y) :42.5";
    QTest::newRow("Z text") << 2 << "abc" << 0.0 << "Hauteur  (Z) :0";
  }
  void stockSizesSetTheStockAndTheTree() {
    QFETCH(int, axis);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, node);
    addStockNodes();
    StockWindow window(*session);
    window.show();
    // Every size box starts at the default 100.
    QCOMPARE(window.sizeBox(axis)->text(), QStringLiteral("100"));
    type(window.sizeBox(axis), typed);
    const StockSetup& stock = session->stock.setup;
    const double sizes[] = {stock.lengthX, stock.lengthY, stock.heightZ};
    QCOMPARE(sizes[axis], value);
    const char* keys[] = {"X_Maxi", "Y_Maxi", "Z_Maxi"};
    QCOMPARE(QString::fromStdString(nodeText(keys[axis])), node);
    // The grid waits for the update button.
    QCOMPARE(session->stock.grid.countX(), 0);
  }

  void stockOriginAndUpdateButton() {
    StockWindow window(*session);
    window.show();
    type(window.originBox(1), QStringLiteral("-12.5"));
    type(window.originBox(2), QStringLiteral("3"));
    // Only Y and Z were typed, so the X origin stays 0, and each edit triggers a repaint.
    QCOMPARE(session->stock.setup.origin, (Point3{0, -12.5, 3}));
    QVERIFY(ui->repaints > 0);

    type(window.sizeBox(0), QStringLiteral("50"));
    type(window.sizeBox(1), QStringLiteral("30"));
    // With increment 2, a 50 long by 30 wide stock gives 26 by 16 grid points (50/2+1 and 30/2+1)
    // once the button is pressed.
    session->stock.IncrementCourant = 2;
    ui->statusHistory.clear();
    QTest::mouseClick(window.updateButton(), Qt::LeftButton);
    QCOMPARE(session->stock.grid.countX(), 26);
    QCOMPARE(session->stock.grid.countY(), 16);
    QCOMPARE(ui->statusHistory,
             (std::vector<std::string>{"Réinitialisation  Brut", "Fin de réinitialisation brut"}));
    screenshot(window, "stock_window");
  }

  // A program from elsewhere gets a stock from its extent, widened by the margin typed.
  void automaticStockFromTheProgramsExtent() {
    StockWindow window(*session);
    window.show();
    auto* button = window.findChild<QPushButton*>(QStringLiteral("CommandBrutAuto"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);  // no program yet: said, stock unchanged
    // Without a program the button shows message 21323 and leaves the length at the default 100.
    QCOMPARE(ui->statusHistory.back(), session->Msg(21323));
    QCOMPARE(session->stock.setup.lengthX, 100.0);

    const auto program = dir / "elsewhere.nc";
    // The program spans X 10 to 50, Y 20 to 40 and goes down to Z -3. With margin 2, X ends at 52,
    // Y at 42, the top is Z0, and the bottom is -5, giving height 5.
    std::ofstream(program) << "G0 X10 Y20 Z5\nG1 Z-3 F100\nG1 X50 Y40\n";
    session->run.FichierIso = program.string();
    type(window.findChild<QLineEdit*>(QStringLiteral("TextMargeBrut")), QStringLiteral("2"));
    QTest::mouseClick(button, Qt::LeftButton);
    const StockSetup& stock = session->stock.setup;
    QCOMPARE(stock.origin.z, -5.0);  // 3 deep plus the margin, the top at Z0
    QCOMPARE(stock.heightZ, 5.0);
    QCOMPARE(stock.origin.x + stock.lengthX, 52.0);
    QCOMPARE(stock.origin.y + stock.lengthY, 42.0);
    // The size box shows the new length formatted by numberText.
    QCOMPARE(window.sizeBox(0)->text(), QString::fromStdString(numberText(stock.lengthX)));
    QCOMPARE(window.originBox(2)->text(), QStringLiteral("-5"));
    QVERIFY(session->stock.grid.countX() > 0);
  }

  void stockBoxesFollowTheSession() {
    StockWindow window(*session);
    session->stock.setup.lengthX = 120;
    session->stock.setup.lengthY = 80.5;
    session->stock.setup.heightZ = 30;
    session->stock.setup.origin = {-10, 0.25, -30};
    const int repaints = ui->repaints;
    window.fillSizes();
    window.fillOrigin();
    QCOMPARE(window.sizeBox(1)->text(), QStringLiteral("80.5"));
    QCOMPARE(window.sizeBox(2)->text(), QStringLiteral("30"));
    QCOMPARE(window.originBox(0)->text(), QStringLiteral("-10"));
    QCOMPARE(window.originBox(1)->text(), QStringLiteral("0.25"));
    // Filling is not typing: nothing is written back or repainted.
    QCOMPARE(ui->repaints, repaints);
    QCOMPARE(session->stock.setup.origin, (Point3{-10, 0.25, -30}));
  }

  void originWindowSetsTheProgramOrigin() {
    OriginWindow window(*session);
    window.show();
    for (int i = 0; i < 4; ++i)
      QCOMPARE(window.box(i)->text(), QStringLiteral("0"));
    type(window.box(0), QStringLiteral("10.50"));
    type(window.box(2), QStringLiteral("-5"));
    type(window.box(3), QStringLiteral("90"));
    QCOMPARE(session->interp.machine.ProgramOrigin, (Point3{10.5, 0, -5}));
    // The origin is parsed as numbers (10.50 gives 10.5), but the display keeps each box's text as
    // typed.
    QCOMPARE(session->display.AxeOrigine, (std::array<std::string, 4>{"10.50", "0", "-5", "90"}));
    QVERIFY(ui->repaints >= 3);
    screenshot(window, "origin_window");

    // Motion code 55 through the core: the boxes and the window show the program's origin.
    window.showOrigin({1.25, -2, 300});
    QCOMPARE(window.box(0)->text(), QStringLiteral("1.25"));
    QCOMPARE(window.box(1)->text(), QStringLiteral("-2"));
    QCOMPARE(window.box(2)->text(), QStringLiteral("300"));
    // showOrigin sets only the three axis boxes, so the fourth keeps the 90 typed earlier.
    QCOMPARE(window.box(3)->text(), QStringLiteral("90"));

    // A project load writes the boxes as typed, ED included.
    session->display.AxeOrigine = {"7", "8.0", "9", "45"};
    window.refreshFromSession();
    // "8.0" is written back as stored, not reformatted.
    QCOMPARE(window.box(1)->text(), QStringLiteral("8.0"));
    QCOMPARE(window.box(3)->text(), QStringLiteral("45"));
  }

  void g77WindowShowsBlocksInTheirColours() {
    G77TraceWindow window(*session);
    // The placement callback decides where the window appears, here at 40,500.
    window.setPlacement([] { return QPoint(40, 500); });
    const std::vector<uint32_t> colours{0x0000FF, 0x00FF00, 0xFF0000};
    // The leading CRLF gives no line. The test expects 0x0000FF to come out red and 0xFF0000 blue,
    // so the low byte is red. With only one colour given, only the first line is checked.
    window.update(true, "\r\nN10 G1 X1\r\nN20 G1 X2", std::span(colours).first(1));
    QVERIFY(window.isVisible());
    QCOMPARE(window.pos(), QPoint(40, 500));
    QCOMPARE(lines(window.textArea()), (QStringList{"N10 G1 X1", "N20 G1 X2"}));
    QCOMPARE(lineColour(window.textArea(), 0), QColor(255, 0, 0));

    // The next block appended, then its colour, as a range does it.
    window.update(true, "\r\nN10 G1 X1\r\nN20 G1 X2\r\nN30 G0 X3", std::span(colours).first(2));
    window.update(true, "\r\nN10 G1 X1\r\nN20 G1 X2\r\nN30 G0 X3", colours);
    QCOMPARE(lines(window.textArea()), (QStringList{"N10 G1 X1", "N20 G1 X2", "N30 G0 X3"}));
    QCOMPARE(lineColour(window.textArea(), 1), QColor(0, 255, 0));
    QCOMPARE(lineColour(window.textArea(), 2), QColor(0, 0, 255));
    screenshot(window, "g77_window");

    // A bounded trace dropped its oldest block: the newest blocks keep their colours.
    window.update(true, "\r\nN20 G1 X2\r\nN30 G0 X3", colours);
    QCOMPARE(lines(window.textArea()), (QStringList{"N20 G1 X2", "N30 G0 X3"}));
    QCOMPARE(lineColour(window.textArea(), 0), QColor(0, 255, 0));
    QCOMPARE(lineColour(window.textArea(), 1), QColor(0, 0, 255));

    // A new range starts from an empty trace.
    window.update(true, "", {});
    QCOMPARE(window.textArea()->toPlainText(), QString());
    window.update(false, "", {});
    QVERIFY(!window.isVisible());
  }

  void g77WindowFollowsARangeOfTheInterpreter() {
    G77TraceWindow window(*session);
    ui->window = &window;
    // Three tools and a known position let the blocks run without stopping for either.
    session->magazine.tools.assign(3, ToolRecord{});
    session->interp.machine.positionKnown = true;
    analyse("N10 G1 X1\nN20 G1 X2\nN25 M5\nN30 G0 X3\n");
    bool shownDuringRange = false;
    // Records whether the window was visible at any yield during the range.
    ui->onYield = [&](int) { shownDuringRange = shownDuringRange || window.isVisible(); };
    execute("N90 G77 N10 N30 S2");
    QVERIFY(shownDuringRange);
    QVERIFY(!window.isVisible());  // hidden at the end of the range

    // What the window shows is the interpreter's trace, line for line and colour for colour.
    const G77Window& trace = session->interp.subPrograms.window;
    const QStringList expected =
        QString::fromStdString(trace.text).mid(2).split(QStringLiteral("\r\n"));
    QCOMPARE(expected.size(), 8);
    QCOMPARE(lines(window.textArea()), expected);
    QCOMPARE(trace.blockColours.size(), size_t(8));
    for (int i = 0; i < 8; ++i)
      QCOMPARE(lineColour(window.textArea(), i), toQColor(trace.blockColours[i]));
  }

  void g77EnterContinuesAndClosingStops() {
    G77TraceWindow window(*session);
    ui->window = &window;
    session->magazine.tools.assign(3, ToolRecord{});
    session->interp.machine.positionKnown = true;
    analyse("N10 G1 X1\nN20 G1 X2\nN30 G1 X3\n");
    // Step mode makes each block wait for a continue request.
    session->interp.subPrograms.ModePasAPas = true;

    // In step mode each block waits for Enter in the window.
    int enters = 0;
    // Message 1675 is the status shown while a block waits.
    const std::string waiting = session->Msg(1675);
    ui->onYield = [&](int) {
      // Return is sent only while the run is waiting and no continue is pending, so each of the
      // three blocks gets exactly one Enter.
      if (ui->status == waiting && !session->interp.subPrograms.ContinuerDemande) {
        ++enters;
        QTest::keyClick(window.textArea(), Qt::Key_Return);
      }
    };
    execute("G77 N10 N30");
    QCOMPARE(enters, 3);
    QVERIFY(!session->run.StopDemande);

    // Closing the window once it shows a block stops the range and the run; the window stays
    // closed while the range winds up.
    bool reopened = false;
    // After the stop, any further show call must keep the window hidden.
    ui->afterShow = [&] {
      if (session->run.StopDemande) reopened = reopened || window.isVisible();
    };
    ui->onYield = [&](int) {
      // The window is closed as soon as it shows a block, which requests the stop.
      if (window.isVisible() && !window.textArea()->toPlainText().isEmpty()) window.close();
    };
    ui->statusHistory.clear();
    execute("G77 N10 N30");
    QVERIFY(!reopened);
    QVERIFY(!window.isVisible());
    QVERIFY(session->run.StopDemande);
    // The range still reports its end message after being stopped.
    QVERIFY(std::find(ui->statusHistory.begin(), ui->statusHistory.end(), "Fin traitement G77") !=
            ui->statusHistory.end());
    // Only the first block reached the window before it was closed.
    QCOMPARE(lines(window.textArea()), QStringList{"N10 G1 X1"});
  }
};

}  // namespace tarvelo

QTEST_MAIN(tarvelo::SmallWindowsTest)
#include "small_windows_test.moc"
