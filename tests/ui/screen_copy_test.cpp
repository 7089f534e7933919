// "Copie Ecran": the view's frame as a JPEG, the destination and the overwrite question.

#include <QImageReader>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QTest>

#include "ui/dialogs.hpp"
#include "ui/gl_support.hpp"
#include "ui/screen_copy.hpp"

using namespace tarvelo;

namespace {

// A view that shows one colour.
class PlainView : public QOpenGLWidget {
 protected:
  // The view clears to red 1, green 0.5, blue 0. The test expects that colour at the centre,
  // within 8 per channel, because JPEG is lossy.
  void paintGL() override {
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

// Stands in for the real dialogs. It records what was asked and whether a native overwrite
// confirmation was requested, and returns the preset path and answer. An empty path is how the
// test cancels the dialog.
class Answers : public Dialogs {
 public:
  QString saveFile(QWidget*, const QString& title, const QString&, const QString& name,
                   bool confirmOverwrite) override {
    titles << title;
    proposed = name;
    nativeConfirm = confirmOverwrite;
    return path;
  }
  MessageAnswer message(QWidget*, const QString& text, const QString&, MessageButtons,
                        MessageIcon) override {
    questions << text;
    return answer;
  }
  QString path;
  QString proposed;
  // Starts true, so the check that follows the first copy passes only if copyScreen explicitly
  // asks for no native confirmation.
  bool nativeConfirm = true;
  // Defaults to No, so the first overwrite question is declined.
  MessageAnswer answer = MessageAnswer::No;
  QStringList titles;
  QStringList questions;
};

}  // namespace

class ScreenCopyTest : public QObject {
  Q_OBJECT

 public:
  // QTest calls initMain before it constructs the application, so the default surface format is in
  // place before any GL widget exists.
  static void initMain() { setDefaultSurfaceFormat(); }

 private Q_SLOTS:
  void theFrameIsWrittenAsJpegAndAnExistingFileIsAskedAbout() {
    QTemporaryDir dir;
    PlainView view;
    view.resize(160, 90);
    view.show();
    // Waiting for exposure ensures a frame has been rendered before it is captured.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    Answers answers;
    answers.path = dir.filePath(QStringLiteral("copie"));  // no extension: ".jpg" is added
    QVERIFY(copyScreen(view, answers, nullptr));
    QCOMPARE(answers.proposed, QStringLiteral("CopieEcran.jpg"));
    QVERIFY(!answers.nativeConfirm);  // one question, ours
    const QString written = dir.filePath(QStringLiteral("copie.jpg"));
    QImageReader reader(written);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    // The image is in device pixels, for example 160 by 90 at ratio 1 and 320 by 180 at ratio 2.
    // Point 80,45 is the centre at ratio 1 and still inside the single colour otherwise.
    QCOMPARE(image.size(), view.size() * view.devicePixelRatio());
    const QColor centre = image.pixelColor(80, 45);
    QVERIFY(qAbs(centre.red() - 255) < 8 && qAbs(centre.green() - 128) < 8 && centre.blue() < 8);
    // No question is asked while the destination does not exist yet.
    QVERIFY(answers.questions.isEmpty());

    // The same name again: the question; No leaves the first file untouched.
    const QDateTime before = QFileInfo(written).lastModified();
    const qint64 size = QFileInfo(written).size();
    answers.path = written;
    // The pause lets a rewrite show up as a later modification time, so an unchanged time proves
    // nothing was written.
    QTest::qWait(20);
    // Answering No makes copyScreen return false and leaves the first file's time and size as they
    // were.
    QVERIFY(!copyScreen(view, answers, nullptr));
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(answers.questions.first(),
             QString::fromUtf8("Le fichier existe déjà voulez vous l'écraser ?"));
    QCOMPARE(QFileInfo(written).lastModified(), before);
    QCOMPARE(QFileInfo(written).size(), size);
    answers.answer = MessageAnswer::Yes;
    // With Yes the same path is overwritten and the copy reports success.
    QVERIFY(copyScreen(view, answers, nullptr));

    // Cancelling the dialog writes nothing.
    answers.path.clear();
    // An empty path from the dialog is a cancel: nothing is written and copyScreen returns false.
    QVERIFY(!copyScreen(view, answers, nullptr));
  }

  void aViewOnePixelWideStillGivesAFile() {
    QTemporaryDir dir;
    PlainView view;
    // Lowers the minimum so the 1-pixel width is not raised by a larger default minimum.
    view.setMinimumSize(1, 1);
    view.resize(1, 40);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    Answers answers;
    answers.path = dir.filePath(QStringLiteral("thin.jpg"));
    QVERIFY(copyScreen(view, answers, nullptr));
    // The file's width is compared with the logical width, which matches at device pixel ratio 1.
    QCOMPARE(QImageReader(answers.path).size().width(), view.width());
  }
};

QTEST_MAIN(ScreenCopyTest)
#include "screen_copy_test.moc"
