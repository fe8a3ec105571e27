// The window on a screen of twice the density: every picture is the 2x drawing, shown at its
// size in points, so nothing is an enlarged 1x picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include "WindowFixture.h"
#include "ui/CMainDialogBar.h"
#include "ui/Theme.h"

namespace cbx::ui {
namespace {

constexpr double kScreenRatio = 2.0;

TEST(HighDensityPictures, EveryPictureIsTheDenseDrawingAtItsSizeInPoints) {
  const QStringList plain = QDir(QStringLiteral(":/images")).entryList({QStringLiteral("*.png")});
  int checked = 0;
  for (const QString& name : plain) {
    if (name.contains(QLatin1Char('@'))) continue;
    const int id = name.section(QLatin1Char('.'), 0, 0).toInt();
    const QImage plainImage(QStringLiteral(":/images/") + name);
    const QImage& image = Png(id);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(image.devicePixelRatio(), kScreenRatio);
    EXPECT_EQ(image.deviceIndependentSize().toSize(), plainImage.size());
    EXPECT_EQ(image.size(), plainImage.size() * 2);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

class HighDensityWindowTest : public test::WindowTest {};

TEST_F(HighDensityWindowTest, TopBarShowsTheDenseDrawingPixelForPixel) {
  EXPECT_EQ(frame_->grab().devicePixelRatio(), kScreenRatio);
  const QImage bar = frame_->TopBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(bar.devicePixelRatio(), kScreenRatio);
  const QImage picture = QImage(QStringLiteral(":/images/427@2x.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(picture.isNull());
  // Between the title and the lamp only the bar's picture shows (in pixels).
  const QRect clear(1600, 0, 140, 120);
  EXPECT_EQ(bar.copy(clear), picture.copy(clear));
}

}  // namespace
}  // namespace cbx::ui

int main(int argc, char** argv) {
  // The density must be chosen before the application object exists.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
