// Tests of the house-style push button and panel background: their size and what they paint.
#include "style/velm_widgets.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>

#include "support/test_application.h"

#include <gtest/gtest.h>

using namespace pellwick;

namespace {

QCoreApplication& app()
{
    return pellwick::testing::ensureApplication(pellwick::testing::ApplicationKind::widgets);
}

QRgb middleLeft(QWidget& w)
{
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return image.pixel(4, image.height() / 2);
}

}  // namespace

TEST(VelmButton, SizeAndDrawingFollowTheStyle)
{
    app();
    VelmButton button(QStringLiteral("Tom && Jerry"), VelmButtonStyle(true));
    const QFontMetrics metrics(VelmButtonStyle().labelFont());
    const QSize text = metrics.size(Qt::TextShowMnemonic, QStringLiteral("Tom && Jerry"));
    EXPECT_EQ(button.sizeHint(), QSize(text.width() + 26, text.height() + 18));
    EXPECT_EQ(button.font().pixelSize(), 12);

    button.resize(button.sizeHint());
    const QColor enabled = QColor::fromRgba(middleLeft(button));
    EXPECT_EQ(enabled.rgb(), VelmTheme::accent().rgb());

    // Disabled: the frame is drawn at 0.45 opacity over what lies behind the button.
    button.setEnabled(false);
    const QColor disabled = QColor::fromRgba(middleLeft(button));
    EXPECT_NE(disabled.rgb(), VelmTheme::accent().rgb());

    button.setButtonStyle(VelmButtonStyle(false));
    button.setEnabled(true);
    EXPECT_EQ(QColor::fromRgba(middleLeft(button)).rgb(), VelmTheme::paper().rgb());
}

TEST(VelmPanel, PaintsItsFill)
{
    app();
    VelmPanel panel(VelmTheme::speech());
    panel.resize(60, 40);
    EXPECT_EQ(QColor::fromRgba(middleLeft(panel)).rgb(), VelmTheme::speech().rgb());
    panel.setFill(VelmTheme::sky());
    EXPECT_EQ(QColor::fromRgba(middleLeft(panel)).rgb(), VelmTheme::sky().rgb());
}
