#include "settings_window/character_stage_control.h"

#include "style/velm_control_style.h"
#include "settings_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class StageEditorTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        control = std::make_unique<CharacterStageControl>(*settings);
        control->resize(480, 260);
        control->show();
        QApplication::setActiveWindow(control.get());
    }
    void TearDown() override
    {
        control.reset();
        SettingsFixture::TearDown();
    }

    QComboBox* picker(int stage) { return find<QComboBox>(control.get(), QString("character-stage-picker-%1").arg(stage)); }
    QComboBox* valuePicker(int stage)
    {
        return find<QComboBox>(control.get(), QString("character-stage-value-%1").arg(stage));
    }
    QLineEdit* field(int stage) { return find<QLineEdit>(control.get(), QString("character-stage-%1").arg(stage)); }
    QWidget* apply() { return find<QWidget>(control.get(), "character-stages-apply"); }
    QWidget* invalid() { return find<QWidget>(control.get(), "character-stages-invalid"); }

    void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void type(int stage, const QString& text)
    {
        QLineEdit* f = field(stage);
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }
    bool shown(QWidget* w) { return w->isVisibleTo(control.get()); }
    bool red(int stage) { return field(stage)->property("velmInvalid").toBool(); }
    std::vector<double> storedStages()
    {
        return {stored(AppSettings::warmMoodThresholdKey).toDouble(), stored(AppSettings::hotMoodThresholdKey).toDouble(),
                stored(AppSettings::overloadMoodThresholdKey).toDouble()};
    }

    std::unique_ptr<CharacterStageControl> control;
};

}  // namespace

TEST_F(StageEditorTest, PresetsApplyAtOnce)
{
    EXPECT_EQ(picker(2)->currentText(), "100%");
    EXPECT_EQ(picker(3)->currentText(), "300%");
    EXPECT_EQ(picker(4)->currentText(), "600%");
    EXPECT_FALSE(shown(apply()));
    EXPECT_FALSE(shown(invalid()));
    EXPECT_FALSE(shown(field(2)));
    EXPECT_FALSE(shown(valuePicker(2)));

    choose(picker(2), "150%");
    EXPECT_EQ(settings->characterStages().warm(), 150);
    EXPECT_EQ(storedStages(), (std::vector<double>{150, 300, 600}));
    EXPECT_FALSE(shown(apply()));
}

TEST_F(StageEditorTest, CustomValueIsTypedAndAppliedWithReturn)
{
    choose(picker(3), "사용자 설정");
    EXPECT_TRUE(shown(field(3)));
    EXPECT_EQ(field(3)->text(), "300");
    EXPECT_EQ(control->focusedStage(), 3);
    EXPECT_TRUE(shown(apply()));
    EXPECT_TRUE(apply()->isEnabled());

    choose(picker(4), "사용자 설정");
    type(4, "2,500");
    QTest::keyClick(field(4), Qt::Key_Return);
    EXPECT_EQ(settings->characterStages().overload(), 2500);
    EXPECT_TRUE(settings->customCharacterStages().count(4));
    EXPECT_TRUE(settings->customCharacterStages().count(3));  // custom 300 stays custom
    EXPECT_EQ(stored(AppSettings::overloadMoodThresholdKey).toDouble(), 2500);
    EXPECT_FALSE(shown(field(4)));
    EXPECT_TRUE(shown(valuePicker(4)));
    EXPECT_EQ(valuePicker(4)->currentText(), "2500%");
    EXPECT_FALSE(control->focusedStage().has_value());

    // "Edit value" opens the field again.
    choose(valuePicker(4), "값 수정");
    EXPECT_TRUE(shown(field(4)));
    EXPECT_EQ(field(4)->text(), "2500");

    // A relaunch keeps a custom row that equals a preset as custom.
    CharacterStageControl again(*settings);
    EXPECT_EQ(find<QComboBox>(&again, "character-stage-picker-3")->currentText(), "사용자 설정");
}

TEST_F(StageEditorTest, RefusedInputNeverReachesTheStore)
{
    struct Case {
        int stage;
        const char* text;
        bool red;  // does not parse or lies outside 0 ... 10,000
    };
    for (const Case& c : {Case{3, "abc", true}, Case{3, "", true}, Case{4, "10001", true}, Case{4, "-5", true},
                          Case{3, "50", false} /* below warm 100: out of order */}) {
        control->resetDraft();
        choose(picker(c.stage), "사용자 설정");
        type(c.stage, QString::fromUtf8(c.text));
        EXPECT_EQ(red(c.stage), c.red) << c.text;
        EXPECT_TRUE(shown(invalid())) << c.text;
        EXPECT_FALSE(apply()->isEnabled()) << c.text;
        QTest::keyClick(field(c.stage), Qt::Key_Return);
        EXPECT_EQ(settings->characterStages(), CharacterStages::defaults()) << c.text;
        EXPECT_EQ(storedStages(), (std::vector<double>{100, 300, 600})) << c.text;
    }
    // The upper bound itself is accepted.
    control->resetDraft();
    choose(picker(4), "사용자 설정");
    type(4, "10000");
    EXPECT_FALSE(red(4));
    QTest::mouseClick(apply(), Qt::LeftButton);
    EXPECT_EQ(settings->characterStages().overload(), 10000);
}

TEST_F(StageEditorTest, PresetWaitsWhileAnotherRowIsEditedAndRestoreDefaultsClearsAll)
{
    choose(picker(4), "사용자 설정");
    type(4, "900");
    choose(picker(2), "50%");
    EXPECT_EQ(settings->characterStages().warm(), 100);  // not applied yet
    QTest::mouseClick(apply(), Qt::LeftButton);
    EXPECT_EQ(settings->characterStages().warm(), 50);
    EXPECT_EQ(settings->characterStages().overload(), 900);

    QTest::mouseClick(find<QWidget>(control.get(), "character-stages-restore"), Qt::LeftButton);
    EXPECT_EQ(settings->characterStages(), CharacterStages::defaults());
    EXPECT_TRUE(settings->customCharacterStages().empty());
    EXPECT_EQ(storedStages(), (std::vector<double>{100, 300, 600}));
    EXPECT_FALSE(shown(apply()));
    EXPECT_FALSE(shown(field(4)));
    EXPECT_FALSE(shown(valuePicker(4)));
    EXPECT_FALSE(control->focusedStage().has_value());
}

TEST_F(StageEditorTest, AChangeFromElsewhereDiscardsTheEdit)
{
    choose(picker(3), "사용자 설정");
    type(3, "350");
    settings->setCharacterStages(*CharacterStages::make(150, 400, 800));
    EXPECT_FALSE(shown(field(3)));
    EXPECT_EQ(picker(2)->currentText(), "150%");
    EXPECT_EQ(picker(3)->currentText(), "400%");
    EXPECT_EQ(picker(4)->currentText(), "800%");
}

TEST_F(StageEditorTest, ApplyIsDisabledOnceTheStoreHoldsTheDraft)
{
    // Return, the Apply button, and a preset chosen beside a custom row that is not being
    // edited: after each the custom row stays, so Apply stays on screen with nothing to apply.
    choose(picker(3), "사용자 설정");
    type(3, "350");
    QTest::keyClick(field(3), Qt::Key_Return);
    EXPECT_EQ(settings->characterStages().hot(), 350);
    EXPECT_TRUE(settings->customCharacterStages().count(3));
    EXPECT_TRUE(shown(apply()));
    EXPECT_FALSE(apply()->isEnabled()) << "after Return";

    choose(valuePicker(3), "값 수정");
    type(3, "360");
    EXPECT_TRUE(apply()->isEnabled());
    QTest::mouseClick(apply(), Qt::LeftButton);
    EXPECT_EQ(settings->characterStages().hot(), 360);
    EXPECT_FALSE(apply()->isEnabled()) << "after the Apply button";

    choose(picker(2), "150%");
    EXPECT_EQ(settings->characterStages().warm(), 150);
    EXPECT_TRUE(shown(apply()));
    EXPECT_FALSE(apply()->isEnabled()) << "after a preset beside a custom row";
}

TEST_F(StageEditorTest, RestoreDefaultsIsASmallMutedLabelOnAChip)
{
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings->setLanguage(language);
        CharacterStageControl editor(*settings);
        VelmControlStyle::apply(&editor);
        editor.resize(480, 260);
        editor.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* restore = find<QAbstractButton>(&editor, "character-stages-restore");
        ASSERT_NE(restore, nullptr);
        auto* text = find<QLabel>(restore, "character-stages-restore-text");
        ASSERT_NE(text, nullptr) << "the label is its own small text, not a push button's title";
        EXPECT_EQ(text->text(), L("기본값 복원"));
        EXPECT_EQ(restore->accessibleName(), text->text());
        EXPECT_EQ(text->font().pixelSize(), 10);
        EXPECT_EQ(text->font().weight(), QFont::Medium);
        EXPECT_EQ(text->palette().color(QPalette::WindowText), VelmTheme::muted());
        // Padded 8 left and right, 4 above and below.
        EXPECT_EQ(restore->size(), text->size() + QSize(16, 8));
        EXPECT_EQ(text->geometry().topLeft(), QPoint(8, 4));
    }
}
