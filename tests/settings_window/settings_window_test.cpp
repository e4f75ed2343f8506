#include "settings_window/settings_window.h"

#include "core/english_catalogue.h"
#include "core/velm_theme.h"
#include "settings_window/settings_pages.h"
#include "settings_fixture.h"

#include "style/velm_control_style.h"
#include "style/velm_controls.h"
#include "support/visible_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <set>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class SettingsWindowTest : public SettingsFixture {};

// Whether the focus ring stands around `control` in the window as drawn: the ring is shown
// just outside it, and the middle of each of its sides that is not scrolled out of view is
// drawn in the accent colour.
::testing::AssertionResult ringAround(const QWidget& window, const QWidget* control, const QImage& shot)
{
    auto* ring = window.findChild<QWidget*>(QString::fromLatin1(VelmControlStyle::focusRingName));
    if (!ring || !ring->isVisible())
        return ::testing::AssertionFailure() << "no ring shown";
    const int outset = VelmControlStyle::focusRingOutset;
    const QRect around = QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).adjusted(-outset, -outset, outset, outset);
    const QRect ringRect(ring->mapTo(&window, QPoint(0, 0)), ring->size());
    if (ringRect != around)
        return ::testing::AssertionFailure() << "the ring is elsewhere";
    const QRect shown(ring->parentWidget()->mapTo(&window, QPoint(0, 0)), ring->parentWidget()->size());
    const QPoint centre = around.center();
    int drawn = 0;
    for (const QPoint p : {QPoint(around.left(), centre.y()), QPoint(around.right(), centre.y()),
                           QPoint(centre.x(), around.top()), QPoint(centre.x(), around.bottom())}) {
        if (!shown.contains(p) || !QRect(QPoint(0, 0), shot.size()).contains(p))
            continue;
        if (shot.pixelColor(p).rgb() != VelmTheme::accent().rgb())
            return ::testing::AssertionFailure() << "not drawn at " << p.x() << "," << p.y();
        ++drawn;
    }
    if (drawn < 2)
        return ::testing::AssertionFailure() << "hardly in view";
    return ::testing::AssertionSuccess();
}

const QStringList kPageNames = {"general", "companions", "growth", "dressup", "ignored", "rules"};

}  // namespace

TEST_F(SettingsWindowTest, SidebarListsTheSixPagesAndMarksOnlyTheCurrentOne)
{
    SettingsWindow window(*settings);
    window.show();
    EXPECT_EQ(window.size(), QSize(710, 610));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    // In order, top to bottom.
    int lastY = -1;
    for (const QString& name : kPageNames) {
        auto* row = find<SettingsSidebarRow>(&window, "settings-sidebar-" + name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        EXPECT_GT(row->geometry().y(), lastY);
        lastY = row->geometry().y();
        EXPECT_FALSE(row->accessibleName().isEmpty());
        EXPECT_EQ(row->isSelected(), name == "general");
    }

    QTest::mouseClick(find<QWidget>(&window, "settings-sidebar-rules"), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings->selectedSettingsPage(), SettingsPage::rules);
    EXPECT_EQ(window.shownPage(), SettingsPage::rules);
    for (const QString& name : kPageNames)
        EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-" + name)->isSelected(), name == "rules");
    EXPECT_EQ(find<QLabel>(&window, "settings-page-title")->text(), L("자동 종료 규칙"));

}

TEST_F(SettingsWindowTest, ClickingTheShownPageAgainKeepsWhatIsOnIt)
{
    // A page that scrolls and holds a field: what the user scrolled to and typed is its own.
    SettingsWindow window(*settings);
    int built = 0;
    window.setPageFactory(SettingsPage::ignored, [&built](AppSettings&, QWidget* parent) {
        ++built;
        auto* scroll = new QScrollArea(parent);
        scroll->setObjectName("test-page-scroll");
        auto* content = new QWidget;
        content->setFixedHeight(2000);
        auto* field = new QLineEdit(content);
        field->setObjectName("test-page-field");
        scroll->setWidget(content);
        return scroll;
    });
    window.openPage(SettingsPage::ignored);
    settle();
    ASSERT_EQ(built, 1);
    find<QLineEdit>(&window, "test-page-field")->setText("typed");
    QScrollBar* bar = find<QScrollArea>(&window, "test-page-scroll")->verticalScrollBar();
    bar->setValue(700);

    QTest::mouseClick(find<QWidget>(&window, "settings-sidebar-ignored"), Qt::LeftButton);
    settle();
    EXPECT_EQ(settings->selectedSettingsPage(), SettingsPage::ignored);
    EXPECT_EQ(built, 1);
    ASSERT_NE(find<QLineEdit>(&window, "test-page-field"), nullptr);
    EXPECT_EQ(find<QLineEdit>(&window, "test-page-field")->text(), "typed");
    EXPECT_EQ(find<QScrollArea>(&window, "test-page-scroll")->verticalScrollBar()->value(), 700);
    EXPECT_TRUE(find<SettingsSidebarRow>(&window, "settings-sidebar-ignored")->isSelected());

    // Another page and back: the page starts afresh.
    QTest::mouseClick(find<QWidget>(&window, "settings-sidebar-general"), Qt::LeftButton);
    settle();
    QTest::mouseClick(find<QWidget>(&window, "settings-sidebar-ignored"), Qt::LeftButton);
    settle();
    EXPECT_EQ(built, 2);
    EXPECT_EQ(find<QLineEdit>(&window, "test-page-field")->text(), "");
    EXPECT_EQ(find<QScrollArea>(&window, "test-page-scroll")->verticalScrollBar()->value(), 0);
}

TEST_F(SettingsWindowTest, PagesAreBuiltAfreshAndThePageSurvivesClosing)
{
    SettingsWindow window(*settings);
    int built = 0;
    window.setPageFactory(SettingsPage::ignored, [&built](AppSettings&, QWidget* parent) {
        ++built;
        auto* w = new QWidget(parent);
        w->setObjectName("ignored-test-page");
        return w;
    });
    window.openPage(SettingsPage::ignored);
    settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(built, 1);
    ASSERT_NE(find<QWidget>(&window, "ignored-test-page"), nullptr);

    window.openPage(SettingsPage::general);
    settle();
    EXPECT_EQ(find<QWidget>(&window, "ignored-test-page"), nullptr);
    window.openPage(SettingsPage::ignored);
    settle();
    EXPECT_EQ(built, 2);

    // Closing and reopening keeps the page chosen last.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.present();
    settle();
    EXPECT_EQ(window.shownPage(), SettingsPage::ignored);
    EXPECT_TRUE(find<SettingsSidebarRow>(&window, "settings-sidebar-ignored")->isSelected());

    // A page written by another part of the program is shown when the window is presented.
    settings->setSelectedSettingsPage(SettingsPage::rules);
    window.present();
    settle();
    EXPECT_EQ(window.shownPage(), SettingsPage::rules);
}

TEST_F(SettingsWindowTest, VersionLineAndLanguageSwitch)
{
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    {
        SettingsWindow window(*settings);
        EXPECT_EQ(find<QLabel>(&window, "settings-version")->text(), "Pellwick ");
    }
    QCoreApplication::setApplicationVersion("1.2.3");
    SettingsWindow window(*settings);
    EXPECT_EQ(find<QLabel>(&window, "settings-version")->text(), "Pellwick 1.2.3");
    QCoreApplication::setApplicationVersion(savedVersion);

    settings->setSelectedSettingsPage(SettingsPage::rules);
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-general")->text(), "일반");
    settings->setLanguage(AppLanguage::english);
    settle();
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-general")->text(), "General");
    EXPECT_EQ(find<QLabel>(&window, "settings-page-title")->text(), L("자동 종료 규칙"));
    EXPECT_FALSE(containsHangul(find<QLabel>(&window, "settings-sidebar-note")->text()));
}

TEST_F(SettingsWindowTest, SidebarTitlesShowWholeInBothLanguages)
{
    SettingsWindow window(*settings);
    window.show();
    settle();
    std::map<QString, int> koreanHeights;
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings->setLanguage(language);
        settle();
        for (const QString& name : kPageNames) {
            auto* row = find<SettingsSidebarRow>(&window, "settings-sidebar-" + name);
            ASSERT_NE(row, nullptr);
            const QStringList lines = row->titleLines();
            SCOPED_TRACE(row->text().toStdString());
            // The whole title is drawn, word for word, on at most two lines inside the row.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), row->text());
            EXPECT_LE(lines.size(), 2);
            EXPECT_GE(row->height(), row->sizeHint().height());
            if (language == AppLanguage::korean) {
                EXPECT_EQ(lines.size(), 1);
                koreanHeights[name] = row->height();
            }
        }
    }
    // The long English title takes a second line; the Korean sidebar keeps its one-line rows.
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-rules")->titleLines(),
              (QStringList{"Auto-close", "rules"}));
    EXPECT_EQ(find<SettingsSidebarRow>(&window, "settings-sidebar-general")->height(), koreanHeights["general"]);
}

TEST_F(SettingsWindowTest, SidebarNoteIsSmallDimmedTextWithOpenLines)
{
    SettingsWindow window(*settings);
    window.show();
    settle();
    for (const AppLanguage language : {AppLanguage::korean, AppLanguage::english}) {
        settings->setLanguage(language);
        settle();
        auto* note = find<QLabel>(&window, "settings-sidebar-note");
        ASSERT_NE(note, nullptr);
        SCOPED_TRACE(note->text().toStdString());
        EXPECT_EQ(note->text().count(QLatin1Char('\n')), 1);
        EXPECT_EQ(note->font().pixelSize(), 10);
        EXPECT_EQ(note->palette().color(QPalette::WindowText), VelmTheme::muted());
        // Two lines, 4 pixels apart beyond the font's own spacing, inside the sidebar's padding.
        EXPECT_EQ(note->height(), 2 * QFontMetrics(note->font()).lineSpacing() + 4);
        EXPECT_LE(note->geometry().right(), SettingsWindow::sidebarWidth - 19);
    }
}

// Tab through every page: wherever the keyboard's focus lands (sidebar rows, switches, the
// steppers' buttons, pickers, segments, the dress-up page's tiles, list rows), a ring in the
// accent colour stands around the control. A click moves the focus without a ring.
TEST_F(SettingsWindowTest, TheKeyboardFocusShowsARingAroundEveryControl)
{
    settings->allowAutomaticTermination("/usr/bin/stress-ng", "stress-ng");
    settings->ignore(QString("/usr/lib/firefox/firefox"));
    SettingsWindow window(*settings);
    window.present();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::set<QString> reached;
    for (const SettingsPage page : SettingsPages::allCases()) {
        window.openPage(page);
        settle();
        window.sidebarRow(page)->setFocus(Qt::OtherFocusReason);
        for (int step = 0; step < 60; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QWidget* control = QApplication::focusWidget();
            ASSERT_NE(control, nullptr);
            const QString what = QString::fromLatin1(control->metaObject()->className()) + " " + control->objectName();
            reached.insert(QString::fromLatin1(control->metaObject()->className()));
            EXPECT_TRUE(ringAround(window, control, window.grab().toImage()))
                << SettingsPages::rawValue(page).toStdString() << ": " << what.toStdString();
        }
    }
    for (const char* kind : {"pellwick::SettingsSidebarRow", "pellwick::VelmSwitch", "pellwick::PixelTile",
                             "QComboBox", "QSlider"})
        EXPECT_TRUE(reached.count(QString::fromLatin1(kind))) << kind;

    QTest::mouseClick(window.sidebarRow(SettingsPage::growth), Qt::LeftButton);
    settle();
    auto* ring = window.findChild<QWidget*>(QString::fromLatin1(VelmControlStyle::focusRingName));
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible()) << "no ring after a click";
}
