// The start page's first frame: the gradient from the top left to the bottom right, drawn by
// the application's own item.
#include "Pages/Welcome/diagonal_gradient.h"
#include "support/page_view.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage grabWelcome(const QString& url, const QString& file) {
    kltest::PageView view(
        url, QVariantMap{{QStringLiteral("pageState"), QVariant::fromValue<QObject*>(nullptr)}});
    EXPECT_NE(view.page, nullptr);
    view.grab(file, 100);
    return QImage(QDir::current().filePath(file)).convertToFormat(QImage::Format_RGB32);
}

TEST(WelcomeGradient, TheFirstFrameRunsFromTheTopLeftToTheBottomRight) {
    const QImage image = grabWelcome(QStringLiteral("qrc:/Pages/Welcome/WelcomePage.qml"),
                                     QStringLiteral("welcome_page.png"));
    ASSERT_EQ(image.size(), QSize(1280, 720));
    kl::DiagonalGradient expected;
    expected.setSize(QSizeF(1280, 720));
    expected.setStartColor(QColor::fromRgbF(0, 193 / 255.0f, 222 / 255.0f));
    expected.setEndColor(QColor::fromRgbF(87 / 255.0f, 77 / 255.0f, 230 / 255.0f));
    // The corners, the two other ends of the diagonal's lines and points off the logo.
    const QPoint points[] = {{0, 0},     {1279, 719}, {1279, 0}, {0, 719},
                             {200, 600}, {1100, 150}, {640, 40}, {40, 360}};
    for (const QPoint& at : points) {
        const QColor got = image.pixelColor(at);
        const QColor want = expected.colorAt(at.x() + 0.5, at.y() + 0.5);
        EXPECT_NEAR(got.red(), want.red(), 2) << at.x() << "," << at.y();
        EXPECT_NEAR(got.green(), want.green(), 2) << at.x() << "," << at.y();
        EXPECT_NEAR(got.blue(), want.blue(), 2) << at.x() << "," << at.y();
    }
    // Lines of one colour stand at right angles to the diagonal: two points on one of them
    // have the same colour, though one is near the top and the other near the bottom.
    const QColor a = image.pixelColor(640 + 360 * 720 / 1280 - 1, 0);
    const QColor b = image.pixelColor(640 - 360 * 720 / 1280 + 1, 719);
    EXPECT_NEAR(a.red(), b.red(), 2);
    EXPECT_NEAR(a.blue(), b.blue(), 2);
}

} // namespace
