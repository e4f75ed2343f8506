// Tests of the painted controls of the house look (stepper, switch, pickers) and the style
// sheet they share.
#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "style/velm_symbols.h"

#include "support/test_application.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace pellwick;

namespace {

void app()
{
    pellwick::testing::ensureApplication(pellwick::testing::ApplicationKind::widgets);
}

}  // namespace

TEST(VelmStepper, StepsClampIntoTheRangeAndDisableTheButtonThatCannotMove)
{
    struct Case {
        double value;
        int direction;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{80, +1, 90}, Case{400, +1, 400}, Case{395, +1, 400}, Case{20, -1, 20},
                          Case{25, -1, 20}, Case{500, -1, 400}, Case{nan, +1, 400}, Case{nan, -1, 20}}) {
        EXPECT_EQ(VelmStepper::stepped(c.value, c.direction, 20, 400, 10), c.expected)
            << c.value << " " << c.direction;
    }

    app();
    VelmStepper stepper;
    stepper.setObjectName("cpu");
    stepper.setRange(20, 400, 10);
    stepper.setValue(390);
    ASSERT_EQ(stepper.incrementButton()->objectName(), "cpu-increment");
    QSignalSpy stepped(&stepper, &VelmStepper::valueStepped);
    QTest::mouseClick(stepper.incrementButton(), Qt::LeftButton);
    EXPECT_EQ(stepper.value(), 400);
    ASSERT_EQ(stepped.count(), 1);
    EXPECT_EQ(stepped.at(0).at(0).toDouble(), 400);
    EXPECT_FALSE(stepper.incrementButton()->isEnabled());
    EXPECT_TRUE(stepper.decrementButton()->isEnabled());
    // setValue never reports a step.
    stepper.setValue(20);
    EXPECT_EQ(stepped.count(), 1);
    EXPECT_FALSE(stepper.decrementButton()->isEnabled());
}

TEST(VelmSwitch, FollowsClicksAndTheKeyboard)
{
    app();
    VelmSwitch toggle("Send notifications");
    toggle.resize(toggle.sizeHint().width() + 100, toggle.sizeHint().height());
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    // The whole row is the hit area, title included.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(4, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(toggled.count(), 2);

    // On: the track at the trailing edge takes the accent colour.
    toggle.setChecked(true);
    const QImage on = toggle.grab().toImage();
    const QPoint inTrack(toggle.width() - VelmSwitch::trackWidth + 3, toggle.height() / 2);
    EXPECT_EQ(QColor(on.pixel(inTrack)).rgb(), VelmTheme::accent().rgb());
}

TEST(VelmControlStyle, PickerSelectionByValueAndSegments)
{
    app();
    QComboBox picker;
    for (const double v : {30.0, 60.0, 120.0})
        VelmControlStyle::addPickerEntry(&picker, QString::number(v), v);
    QSignalSpy changed(&picker, &QComboBox::currentIndexChanged);
    VelmControlStyle::selectPickerValue(&picker, 60.0);
    EXPECT_EQ(picker.currentIndex(), 1);
    // A value that no entry stands for leaves none chosen.
    VelmControlStyle::selectPickerValue(&picker, 90.0);
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(changed.count(), 0);

    VelmSegmentedPicker segments;
    segments.setObjectName("tabs");
    segments.addSegment("A", 1);
    segments.addSegment("B", 2);
    EXPECT_EQ(segments.currentIndex(), 0);
    QSignalSpy activated(&segments, &VelmSegmentedPicker::activated);
    QTest::mouseClick(segments.findChild<QAbstractButton*>("tabs-1"), Qt::LeftButton);
    EXPECT_EQ(segments.currentIndex(), 1);
    EXPECT_EQ(segments.currentValue().toInt(), 2);
    EXPECT_FALSE(segments.segment(0)->isChecked());
    EXPECT_EQ(activated.count(), 1);
}

TEST(VelmElidedLabel, ShortensInTheMiddleAndKeepsTheWholeTextForTools)
{
    app();
    const QString path = "/usr/lib/very/long/path/to/some/deeply/nested/program/binary-name";
    VelmElidedLabel label(path);
    label.resize(120, label.sizeHint().height());
    const QString shown = label.shownText();
    EXPECT_LT(shown.size(), path.size());
    EXPECT_TRUE(shown.startsWith("/usr")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("name")) << shown.toStdString();
    EXPECT_EQ(label.toolTip(), path);
    EXPECT_EQ(label.property("text").toString(), path);
}

TEST(VelmControlStyle, SymbolsArePixelPicturesOfTheirName)
{
    app();
    for (const char* name : {"general", "companions", "growth", "dressup", "ignored", "rules", "trash",
                             "check-seal", "exclamation", "arrow-down-line", "arrow-up-right"}) {
        const QImage image = VelmControlStyle::symbol(name, Qt::black, 24).toImage();
        ASSERT_EQ(image.size(), QSize(24, 24)) << name;
        int drawn = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 40) << name;
    }
    EXPECT_TRUE(VelmControlStyle::symbol("no-such-symbol", Qt::black, 16).isNull());
}
