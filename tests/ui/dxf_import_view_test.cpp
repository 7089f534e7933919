// The real DXF files of CAD programs imported into the tool window's drawing area and framed:
// each shows its drawing across the area.

#include <QDir>
#include <QImage>
#include <QTest>

#include "drafting/dxf_reader.hpp"
#include "shared_data.hpp"
#include "ui/drawing_canvas.hpp"

namespace tarvelo {

class DxfImportViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void eachRealFileFillsTheFramedArea();
};

void DxfImportViewTest::eachRealFileFillsTheFramedArea() {
  const std::filesystem::path shared = tarvelo::testdata::sharedPath("real-world/dxf");
  TARVELO_QNEED_SHARED(shared);
  const QDir folder(QString::fromStdString(shared.string()));
  const QStringList files =
      folder.entryList({QStringLiteral("*.dxf"), QStringLiteral("*.DXF")}, QDir::Files);
  QVERIFY2(!files.isEmpty(), "no DXF file in the shared collection");
  const QString shots = qEnvironmentVariable("TARVELO_SCREENSHOT_DIR");
  for (const QString& name : files) {
    DrawingCanvas canvas;
    canvas.resize(640, 480);
    canvas.setGrid(false, 1, 1);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    const auto result = importDxfFile(canvas.drafting(), folder.filePath(name).toStdString());
    QVERIFY(result.has_value());
    QVERIFY2(result->clean(), result->status().c_str());
    QVERIFY2(canvas.zoomToExtents(), qPrintable(name));
    const QImage image = canvas.grab().toImage();
    if (!shots.isEmpty())
      image.save(shots + QLatin1Char('/') + QStringLiteral("dxf-") + name + QStringLiteral(".png"));
    // The framed drawing reaches from one side of the area towards the other: its inked
    // columns span most of the width or its inked rows most of the height.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    const bool spans = right - left > image.width() * 0.8 || bottom - top > image.height() * 0.8;
    QVERIFY2(
        spans,
        qPrintable(
            name +
            QStringLiteral(" inked %1..%2 x %3..%4").arg(left).arg(right).arg(top).arg(bottom)));
  }
}

}  // namespace tarvelo

QTEST_MAIN(tarvelo::DxfImportViewTest)
#include "dxf_import_view_test.moc"
