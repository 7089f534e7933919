// The mouse on the 3-D view: Qt's events reach the navigation rules, and the main window's
// view commands and arrows move the view.

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <memory>

#include "app/session.hpp"
#include "config/ini_file.hpp"
#include "ports/memory_ports.hpp"
#include "ui/gl_support.hpp"
#include "ui/hover.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/view_navigation.hpp"
#include "ui/view_widget.hpp"

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

// The bare view's fixed size; the pixel-to-millimetre figures in the pan and zoom-window tests are
// worked out for 400 x 300.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// Shift (or any modifier) with a held button: QTest's moves carry no modifiers.
void sendMove(QWidget* widget, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers keys) {
  // The button that changed is NoButton and the held buttons ride in the buttons argument, so the
  // event reads as a drag; sendEvent delivers it at once, with no event loop turn needed.
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, held, keys);
  QCoreApplication::sendEvent(widget, &move);
}

}  // namespace

// Each test gets a new session and a bare widget with navigation installed; only the window tests
// build a full main window on top.
class ViewNavigationTest : public QObject {
  Q_OBJECT

 public:
  // QTest calls initMain before the application object exists, so the default surface format is
  // set before any window or GL context is made.
  static void initMain() { setDefaultSurfaceFormat(); }

 private:
  // Declared before session_, so it is destroyed after the session that holds it by reference from
  // init.
  RecordingUi ui_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<QWidget> view_;
  // Not owned here; it comes from install in init and is used only while view_ exists.
  ViewNavigation* navigation_ = nullptr;

  // A reference into the live session, so assigning to it sets what the next mouse event starts
  // from.
  ViewValues& values() { return session_->display.view; }

  // The main window on a copy of the example situation.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MainWindow> window_;
  fs::path situation_;

  // The situation is a copy in a temporary directory, so SauverVue writes to the copy and never to
  // the example under the source tree.
  void startWindow() {
    view_->hide();
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    situation_ = toPath(dir_->filePath(QStringLiteral("Base.dat")));
    fs::copy_file(fs::path(TARVELO_SOURCE_DIR) / "examples" / "Base.dat", situation_);
    StartUpOptions options;
    options.situation = situation_;
    options.settingsFile = toPath(dir_->filePath(QStringLiteral("settings.ini")));
    window_->startUp(options);
  }

 private Q_SLOTS:
  // Runs before every test, so each one starts from a fresh session's view values.
  void init() {
    session_ = std::make_unique<Session>(ui_);
    view_ = std::make_unique<QWidget>();
    view_->setFixedSize(kWidth, kHeight);
    navigation_ = ViewNavigation::install(*session_, view_.get());
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }

  // The window goes first, then the widget navigation was installed on, and only then the session
  // that navigation was given.
  void cleanup() {
    window_.reset();
    view_.reset();
    session_.reset();
  }

  // A second install hands back the existing object, and mouse tracking is switched on so moves
  // with no button reach navigation, which the zoom-window test relies on.
  void installsOnce() {
    QCOMPARE(ViewNavigation::install(*session_, view_.get()), navigation_);
    QCOMPARE(ViewNavigation::of(view_.get()), navigation_);
    QVERIFY(view_->hasMouseTracking());
    QWidget other;
    QCOMPARE(ViewNavigation::of(&other), nullptr);
  }

  // Net motion is +40 px right and 20 px up from the press point, giving posX +40 x 2/3 and posY
  // +20 x 2/3; screen up raises posY, and posZ and zoom stay put.
  void leftDragPansWithTheCursor() {
    // Flat angles and zoom 0.1: a pixel of the 400 x 300 view is 2/3 mm.
    values() = ViewValues{0, 0, 0, 0.1f, 0, 0, 0};
    QTest::mousePress(view_.get(), Qt::LeftButton, {}, QPoint(200, 150));
    QVERIFY(navigation_->state().panDrag);
    QTest::mouseMove(view_.get(), QPoint(230, 150));
    QTest::mouseMove(view_.get(), QPoint(240, 130));
    QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, QPoint(240, 130));
    QVERIFY(!navigation_->state().panDrag);
    QVERIFY(qAbs(values().posX - 40.0f * 2 / 3) < 1e-3f);
    QVERIFY(qAbs(values().posY - 20.0f * 2 / 3) < 1e-3f);
    QCOMPARE(values().posZ, 0.0f);
    QCOMPARE(values().zoom, 0.1f);
  }

  // The expected zoom is the start value times 1.5 for the downward move and times 0.5 for the
  // upward one.
  void rightDragZooms() {
    session_->setup.config.zoomFactor = 0.5f;
    values().zoom = 0.02f;
    QTest::mousePress(view_.get(), Qt::RightButton, {}, QPoint(100, 100));
    QVERIFY(navigation_->state().zoomDrag);
    QTest::mouseMove(view_.get(), QPoint(100, 120));  // down: in
    QTest::mouseMove(view_.get(), QPoint(100, 60));   // up: out
    QTest::mouseRelease(view_.get(), Qt::RightButton, {}, QPoint(100, 60));
    QVERIFY(qAbs(values().zoom - 0.02f * 1.5f * 0.5f) < 1e-7f);
  }

  // Shift with the left button turns about ym and leaves xm alone even though the cursor also
  // moved 10 px down.
  void shiftDragTurns() {
    const ViewValues before = values();
    QTest::mousePress(view_.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    QVERIFY(navigation_->state().shiftDrag);
    // The rotation-centre marker is shown while a shift drag is under way.
    QVERIFY(rotationCentreMarkerShown(navigation_->state()));
    sendMove(view_.get(), QPoint(200, 110), Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseRelease(view_.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 110));
    // 0.005 degree per pixel of the cursor's x.
    QCOMPARE(values().ym, before.ym + 1.0f);
    QCOMPARE(values().xm, before.xm);
    QVERIFY(!navigation_->state().shiftDrag);

    // Shift with the right button turns about zm, starting where the first drag ended.
    QTest::mousePress(view_.get(), Qt::RightButton, Qt::ShiftModifier, QPoint(200, 110));
    sendMove(view_.get(), QPoint(300, 110), Qt::RightButton, Qt::ShiftModifier);
    QTest::mouseRelease(view_.get(), Qt::RightButton, Qt::ShiftModifier, QPoint(300, 110));
    QCOMPARE(values().zm, before.zm + 1.5f);
  }

  // The middle button only sets coarseStock while held; the view values come back unchanged.
  void otherButtonsDrawTheCoarseStockOnly() {
    const ViewValues before = values();
    QTest::mousePress(view_.get(), Qt::MiddleButton, {}, QPoint(100, 100));
    QVERIFY(navigation_->state().coarseStock);
    QTest::mouseMove(view_.get(), QPoint(150, 40));
    QTest::mouseRelease(view_.get(), Qt::MiddleButton, {}, QPoint(150, 40));
    QVERIFY(!navigation_->state().coarseStock);
    QCOMPARE(values(), before);
  }

  // Arming emits true, the first click starts the box, a hover moves its far corner, and the
  // second click ends it and emits false.
  void zoomWindowBetweenTwoClicks() {
    QSignalSpy pressed(navigation_, &ViewNavigation::zoomWindowChanged);
    values() = ViewValues{0, 0, 0, 0.1f, 0, 0, 0};
    navigation_->armZoomWindow();
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.last().first().toBool(), true);
    // The box of the view's shape, centred: the diagonals make a ratio of 2.
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, QPoint(100, 75));
    QVERIFY(navigation_->state().zoom.drawing);
    hover(view_.get(), QPoint(300, 225));  // no button held
    QCOMPARE(navigation_->state().zoom.corners[2], (CursorPoint{300, 225}));
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, QPoint(300, 225));
    QCOMPARE(pressed.size(), 2);
    QCOMPARE(pressed.last().first().toBool(), false);
    QVERIFY(qAbs(values().zoom - 0.3f) < 1e-6f);
    // The box's centre (200, 150) is the view's centre, so the position stays at zero.
    QVERIFY(qAbs(values().posX) < 1e-3f);
    QVERIFY(qAbs(values().posY) < 1e-3f);
  }

  // The expected position is the negated rotation centre set just above.
  void doubleClickCentresOnThePickedPoint() {
    navigation_->state().rotationCentre = {10, -20, 5};
    QTest::mouseDClick(view_.get(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(values().posX, -10.0f);
    QCOMPARE(values().posY, 20.0f);
    QCOMPARE(values().posZ, -5.0f);
  }

  // The view commands of the main window, its toolbar button and its arrows.
  void windowCommandsMoveTheView() {
    startWindow();
    ViewValues& view = window_->session().display.view;
    // VueX- sets xm and zm to -90; VueY then sets ym to 90 and leaves zm at -90.
    window_->runCommand("VueX-");
    QCOMPARE(view.xm, -90.0f);
    QCOMPARE(view.zm, -90.0f);
    window_->runCommand("VueY");
    QCOMPARE(view.ym, 90.0f);
    QCOMPARE(view.zm, -90.0f);
    window_->runCommand("RazPosition");
    QCOMPARE(view.posX, 0.0f);

    // The detail view goes to the situation file and comes back.
    view = ViewValues{11, 22, 33, 0.5f, 1, 2, 3};
    // The values in braces are xm, ym, zm, zoom, posX, posY, posZ, so zm 33 shows up as
    // Zm_Auxiliaire in the file's VUE section.
    window_->runCommand("SauverVue");
    QCOMPARE(IniFile::load(situation_)->get("VUE", "Zm_Auxiliaire"), std::string("33"));
    // VueBase loads the configured base view, and VueDétail brings back the saved one.
    window_->runCommand("VueBase");
    QCOMPARE(view, window_->session().setup.config.baseView);
    window_->runCommand("VueDétail");
    QCOMPARE(view, (ViewValues{11, 22, 33, 0.5f, 1, 2, 3}));

    window_->runCommand("InfoVue");
    QCOMPARE(window_->statusPanel(0)->text(), QStringLiteral("PosY : 2"));

    // Down and Up pan along X, Right and Left along Y.
    window_->view()->setFocus();
    QTest::keyClick(window_->view(), Qt::Key_Down);
    QTest::keyClick(window_->view(), Qt::Key_Down);
    QTest::keyClick(window_->view(), Qt::Key_Left);
    // From posX 1 and posY 2: two Down presses add 1 each to posX, and Left takes 1 off posY.
    QCOMPARE(view.posX, 3.0f);
    QCOMPARE(view.posY, 1.0f);
  }

  void windowZoomButtonStaysDownUntilTheSecondClick() {
    startWindow();
    // The button is a checkable toolbar action that stays checked from the trigger through the
    // first click.
    QAction* button = window_->toolbarAction("ZoomFenetre");
    button->trigger();
    QVERIFY(button->isChecked());
    ViewWidget* view = window_->view();
    const QPoint middle = view->rect().center();
    QTest::mouseClick(view, Qt::LeftButton, {}, middle - QPoint(40, 30));
    QVERIFY(button->isChecked());
    hover(view, middle + QPoint(40, 30));
    const float zoom = window_->session().display.view.zoom;
    QTest::mouseClick(view, Qt::LeftButton, {}, middle + QPoint(40, 30));
    QVERIFY(!button->isChecked());
    // The box is 80 x 60 px around the view's centre, and the zoom must more than double.
    QVERIFY(window_->session().display.view.zoom > zoom * 2);
  }
};

// Makes main, builds the application and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(ViewNavigationTest)

#include "view_navigation_test.moc"
