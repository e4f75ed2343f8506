#include "settings_window/pet_walk_settings_control.h"

#include "companion/pet_walk_rules.h"
#include "style/velm_controls.h"
#include "settings_fixture.h"

#include <QTest>

#include "support/visible_texts.h"

#include <deque>

using namespace pellwick;
using namespace pellwick::testing;

namespace {
class WalkControlTest : public SettingsFixture {};
}  // namespace

TEST_F(WalkControlTest, EachPressReplacesTheReasonAndTheSwitchLeavesItAlone)
{
    std::deque<std::optional<QString>> answers = {QString("Walking is turned off."), QString("Another reason."),
                                                  std::nullopt, QString("Last reason.")};
    int calls = 0;
    PetWalkSettingsControl control(*settings, [&]() -> std::optional<QString> {
        ++calls;
        auto next = answers.front();
        answers.pop_front();
        return next;
    });
    control.show();
    auto* button = find<QAbstractButton>(&control, "pet-walk-now");
    auto* toggle = find<VelmSwitch>(&control, "pet-walk-toggle");
    EXPECT_TRUE(control.notice().isEmpty());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(control.notice(), "Walking is turned off.");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(control.notice(), "Another reason.");
    QTest::mouseClick(button, Qt::LeftButton);  // a walk started: nothing to say
    EXPECT_TRUE(control.notice().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(control.notice(), "Last reason.");

    // Off: the button cannot be pressed and the reason stays; on again changes nothing.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(settings->petWalkEnabled());
    EXPECT_FALSE(stored(AppSettings::petWalkEnabledKey).toBool());
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(control.notice(), "Last reason.");
    settings->setPetWalkEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(control.notice(), "Last reason.");
}

TEST_F(WalkControlTest, ShowsTheReasonOfEveryBlockInTheInterfaceLanguage)
{
    const std::vector<PetWalkBlock> blocks = {PetWalkBlock::disabled,  PetWalkBlock::character, PetWalkBlock::notCool,
                                              PetWalkBlock::reduceMotion, PetWalkBlock::lowPower, PetWalkBlock::dashboard,
                                              PetWalkBlock::hidden,    PetWalkBlock::pointer,   PetWalkBlock::fullScreen,
                                              PetWalkBlock::artwork};
    PetWalkBlock next = PetWalkBlock::disabled;
    PetWalkSettingsControl control(*settings, [&]() -> std::optional<QString> { return PetWalkBlocks::message(next); });
    control.show();
    auto* button = find<QAbstractButton>(&control, "pet-walk-now");
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings->setLanguage(language);
        QStringList seen;
        for (const PetWalkBlock block : blocks) {
            next = block;
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(control.notice(), PetWalkBlocks::message(block));
            EXPECT_FALSE(seen.contains(control.notice())) << control.notice().toStdString();
            seen << control.notice();
            if (language == AppLanguage::english) {
                EXPECT_FALSE(containsHangul(control.notice())) << control.notice().toStdString();
            }
        }
    }
}

TEST_F(WalkControlTest, WalkNowStaysAtTheLeadingEdgeWithOrWithoutAReason)
{
    std::optional<QString> answer = QString("A reason long enough to need some room beside the button.");
    PetWalkSettingsControl control(*settings, [&] { return answer; });
    control.resize(480, 120);
    control.show();
    auto* button = find<QAbstractButton>(&control, "pet-walk-now");
    auto* explanation = find<QWidget>(&control, "pet-walk-explanation");
    const auto place = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return button->geometry();
    };

    const QRect alone = place();
    EXPECT_EQ(alone.left(), explanation->geometry().left());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(control.notice().isEmpty());
    EXPECT_EQ(place().topLeft().x(), alone.left());
    EXPECT_EQ(place().size(), alone.size());
    answer.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(control.notice().isEmpty());
    EXPECT_EQ(place(), alone);
}
