#include "settings_window/ignore_page.h"

#include "settings_window/lazy_row_list.h"
#include "settings_window/rules_page.h"

#include "style/velm_controls.h"
#include "settings_fixture.h"
#include "support/outside_names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <functional>

using namespace pellwick;
using namespace pellwick::testing;

namespace {

class RulesPageTest : public SettingsFixture {
protected:
    QUuid addRule(const QString& identity, const QString& name)
    {
        settings->allowAutomaticTermination(identity, name);
        return settings->rules().last().id;
    }
    template <typename T = QWidget>
    T* control(QWidget* page, const char* what, const QUuid& id)
    {
        return find<T>(page, RulesSettingsPage::controlName(what, id));
    }
    static bool shownIn(QWidget* root, const char* name) { return root->findChild<QWidget*>(name) != nullptr; }
    // The rules as the file holds them now.
    QList<AutoTerminationRule> storedRules() const
    {
        return AutoTerminationRule::decodeList(stored(AppSettings::autoTerminationRulesKey).toByteArray())
            .value_or(QList<AutoTerminationRule>{{"undecodable", "undecodable", 0, 0, 0}});
    }
};

}  // namespace

TEST_F(RulesPageTest, EmptyStateThenARuleWithItsNumbers)
{
    RulesSettingsPage page(*settings);
    page.resize(541, 500);
    page.show();
    EXPECT_TRUE(shownIn(&page, "rules-empty"));
    EXPECT_FALSE(shownIn(&page, "rules-list"));

    const QUuid id = addRule("/usr/bin/yes", "yes");
    settle();
    EXPECT_FALSE(shownIn(&page, "rules-empty"));
    auto* cpu = control<VelmStepper>(&page, "cpu", id);
    auto* duration = control<VelmStepper>(&page, "duration", id);
    auto* background = control<VelmStepper>(&page, "background", id);
    ASSERT_TRUE(cpu && duration && background);
    EXPECT_EQ(cpu->text(), "CPU 80%");
    EXPECT_EQ(duration->text(), "지속 2분 0초");
    EXPECT_EQ(background->text(), "백그라운드 5분 0초");
    EXPECT_EQ(control<VelmElidedLabel>(&page, "identity", id)->text(), "/usr/bin/yes");
    EXPECT_EQ(control<VelmSwitch>(&page, "toggle", id)->text(), "yes");
}

TEST_F(RulesPageTest, SteppersStopAtTheirBoundsAndEveryEditIsStored)
{
    const QUuid id = addRule("/usr/bin/yes", "yes");
    RulesSettingsPage page(*settings);
    page.show();
    struct Case {
        const char* what;
        double start;
        int direction;
        double expected;
        const char* label;
    };
    for (const Case& c : {Case{"cpu", 400, +1, 400, "CPU 400%"}, Case{"cpu", 20, -1, 20, "CPU 20%"},
                          Case{"cpu", 80, +1, 90, "CPU 90%"}, Case{"duration", 1800, +1, 1800, "지속 30분 0초"},
                          Case{"duration", 60, -1, 30, "지속 30초"}, Case{"duration", 30, -1, 30, "지속 30초"},
                          Case{"background", 3600, +1, 3600, "백그라운드 1시간 0분"},
                          Case{"background", 60, -1, 60, "백그라운드 1분 0초"}}) {
        settings->updateRules([&](QList<AutoTerminationRule>& rules) {
            AutoTerminationRule& r = rules.first();
            if (QByteArray(c.what) == "cpu")
                r.cpuThreshold = c.start;
            else if (QByteArray(c.what) == "duration")
                r.requiredDuration = c.start;
            else
                r.requiredBackgroundDuration = c.start;
        });
        auto* stepper = control<VelmStepper>(&page, c.what, id);
        QTest::mouseClick(c.direction > 0 ? stepper->incrementButton() : stepper->decrementButton(), Qt::LeftButton);
        const AutoTerminationRule& r = settings->rules().first();
        const double now = QByteArray(c.what) == "cpu"        ? r.cpuThreshold
                           : QByteArray(c.what) == "duration" ? r.requiredDuration
                                                              : r.requiredBackgroundDuration;
        EXPECT_EQ(now, c.expected) << c.what << " " << c.start;
        EXPECT_EQ(stepper->text(), QString::fromUtf8(c.label)) << c.what << " " << c.start;
    }
    // The file holds the last edit: the background time pressed down to 60 seconds.
    EXPECT_EQ(storedRules(), settings->rules());
    EXPECT_EQ(storedRules().first().requiredBackgroundDuration, 60);

    auto* toggle = control<VelmSwitch>(&page, "toggle", id);
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(settings->rules().first().isEnabled);
    ProcessSample sample;
    sample.name = "yes";
    sample.executablePath = "/usr/bin/yes";
    EXPECT_FALSE(settings->rule(sample).has_value());
    EXPECT_EQ(settings->rules().size(), 1);  // switched off, still listed

    // The store reloaded from the file agrees.
    JsonFileStore reread(path);
    AppSettings again(reread, login.service());
    ASSERT_EQ(again.rules().size(), 1);
    EXPECT_FALSE(again.rules().first().isEnabled);
    EXPECT_EQ(again.rules().first().requiredBackgroundDuration, 60);
}

TEST_F(RulesPageTest, DeletingOneKeepsTheOthersInOrder)
{
    const QUuid a = addRule("/usr/bin/a", "a");
    const QUuid b = addRule("/usr/bin/b", "b");
    const QUuid c = addRule("/usr/bin/c", "c");
    RulesSettingsPage page(*settings);
    page.show();
    QTest::mouseClick(control<QAbstractButton>(&page, "delete", b), Qt::LeftButton);
    settle();
    ASSERT_EQ(settings->rules().size(), 2);
    EXPECT_EQ(settings->rules()[0].id, a);
    EXPECT_EQ(settings->rules()[1].id, c);
    EXPECT_EQ(control<QWidget>(&page, "row", b), nullptr);
    EXPECT_LT(control<QWidget>(&page, "row", a)->y(), control<QWidget>(&page, "row", c)->y());
    QTest::mouseClick(control<QAbstractButton>(&page, "delete", a), Qt::LeftButton);
    QTest::mouseClick(control<QAbstractButton>(&page, "delete", c), Qt::LeftButton);
    settle();
    EXPECT_TRUE(settings->rules().isEmpty());
    EXPECT_TRUE(shownIn(&page, "rules-empty"));
    EXPECT_EQ(storedRules(), QList<AutoTerminationRule>());
}

TEST_F(RulesPageTest, IgnoreListSortsByScalarValueAndRemovesEntries)
{
    EXPECT_EQ(IgnoreSettingsPage::sorted({"Zoom", "/usr/bin/yes", "/Applications/A.app/Contents/MacOS/A"}),
              (QStringList{"/Applications/A.app/Contents/MacOS/A", "/usr/bin/yes", "Zoom"}));
    // A character beyond the basic plane sorts after U+FFFD, unlike UTF-16 order.
    EXPECT_EQ(IgnoreSettingsPage::sorted({QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xEF\xBF\xBD")}),
              (QStringList{QString::fromUtf8("\xEF\xBF\xBD"), QString::fromUtf8("\xF0\x9F\x98\x80")}));

    IgnoreSettingsPage page(*settings);
    page.resize(541, 500);
    page.show();
    EXPECT_TRUE(shownIn(&page, "ignored-empty"));
    for (const char* id : {"Zoom", "/usr/bin/yes", "/Applications/A.app/Contents/MacOS/A"})
        settings->ignore(QString(id));
    settle();
    QStringList shown;
    for (auto* label : page.findChildren<VelmElidedLabel*>("ignored-identity"))
        shown << label->text();
    EXPECT_EQ(shown, (QStringList{"/Applications/A.app/Contents/MacOS/A", "/usr/bin/yes", "Zoom"}));

    QTest::mouseClick(find<QAbstractButton>(&page, IgnoreSettingsPage::removeButtonName("/usr/bin/yes")),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(settings->ignoredIdentities(), (QSet<QString>{"Zoom", "/Applications/A.app/Contents/MacOS/A"}));
    EXPECT_EQ(stored(AppSettings::ignoredIdentitiesKey).toStringList(),
              (QStringList{"/Applications/A.app/Contents/MacOS/A", "Zoom"}));
    // Removing something already gone changes nothing.
    settings->stopIgnoring("/usr/bin/yes");
    EXPECT_EQ(settings->ignoredIdentities().size(), 2);

    // A long path stays on one line and the Remove button stays inside the row.
    settings->ignore(QString("/opt/some/very/long/vendor/folder/with/many/levels/and/a/really/long/program-name"));
    settle();
    page.resize(300, 500);
    settle();
    auto* remove = find<QAbstractButton>(&page, IgnoreSettingsPage::removeButtonName(
                                                    "/opt/some/very/long/vendor/folder/with/many/levels/and/a/"
                                                    "really/long/program-name"));
    ASSERT_NE(remove, nullptr);
    EXPECT_LE(remove->mapTo(&page, QPoint(remove->width(), 0)).x(), page.width());
}

TEST_F(RulesPageTest, NamesFromOutsideShowAsWrittenAndTakeNoShortcut)
{
    const std::vector<pellwick::testing::OutsideName> cases = pellwick::testing::outsideNames();
    const auto tipReads = [](QWidget* w) {
        QTextDocument tip;
        tip.setHtml(w->toolTip());
        return Qt::mightBeRichText(w->toolTip()) ? tip.toPlainText() : w->toolTip();
    };
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* rules = new RulesSettingsPage(*settings, &window);
    auto* ignored = new IgnoreSettingsPage(*settings, &window);
    layout->addWidget(rules);
    layout->addWidget(ignored);
    window.resize(1000, 700);
    window.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = "/opt/" + c.name;
        const QUuid id = addRule(path, c.name);
        settings->ignore(path);
        settle();
        // Rows exist for the entries in view only.
        rules->list()->scrollToRow(static_cast<int>(settings->rules().size()) - 1);
        ignored->list()->scrollToRow(
            static_cast<int>(IgnoreSettingsPage::sorted(settings->ignoredIdentities()).indexOf(path)));
        auto* toggle = control<VelmSwitch>(rules, "toggle", id);
        auto* identity = control<VelmElidedLabel>(rules, "identity", id);
        ASSERT_TRUE(toggle && identity);
        EXPECT_EQ(toggle->text(), c.shown);
        EXPECT_TRUE(toggle->shortcut().isEmpty());
        EXPECT_EQ(identity->text(), "/opt/" + c.shown);
        EXPECT_EQ(tipReads(identity), "/opt/" + c.shown);

        VelmElidedLabel* row = nullptr;
        for (auto* label : ignored->findChildren<VelmElidedLabel*>("ignored-identity"))
            if (label->text() == "/opt/" + c.shown)
                row = label;
        ASSERT_TRUE(row);
        EXPECT_EQ(tipReads(row), "/opt/" + c.shown);
        // The stored values keep every character.
        EXPECT_TRUE(settings->ignoredIdentities().contains(path));
        EXPECT_EQ(settings->rules().last().displayName, c.name);
    }
    // "&y" in a rule's name must not turn Alt+Y into a switch for that rule.
    rules->list()->scrollToRow(0);
    auto* first = control<VelmSwitch>(rules, "toggle", settings->rules().first().id);
    const bool was = first->isChecked();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    // A mnemonic presses its button at once and releases it, clicked, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first->isDown(); }, 30'000)) << "the switch stayed pressed";
    EXPECT_EQ(first->isChecked(), was);
}

TEST_F(RulesPageTest, AnEditChangesTheEditedRuleAlone)
{
    addRule("/usr/bin/a", "a");
    const QUuid b = addRule("/usr/bin/b", "b");
    addRule("/usr/bin/c", "c");
    RulesSettingsPage page(*settings);
    page.resize(541, 900);
    page.show();
    settle();

    QList<AutoTerminationRule> expected = settings->rules();
    AutoTerminationRule& edited = expected[1];
    struct Case {
        const char* control;
        int direction;  // 0: the switch
        std::function<void(AutoTerminationRule&)> change;
    };
    for (const Case& c : {Case{"cpu", +1, [](AutoTerminationRule& r) { r.cpuThreshold = 90; }},
                          Case{"duration", -1, [](AutoTerminationRule& r) { r.requiredDuration = 90; }},
                          Case{"background", +1, [](AutoTerminationRule& r) { r.requiredBackgroundDuration = 360; }},
                          Case{"toggle", 0, [](AutoTerminationRule& r) { r.isEnabled = false; }}}) {
        SCOPED_TRACE(c.control);
        if (c.direction == 0) {
            QTest::mouseClick(control<VelmSwitch>(&page, c.control, b), Qt::LeftButton);
        } else {
            auto* stepper = control<VelmStepper>(&page, c.control, b);
            ASSERT_TRUE(stepper);
            QTest::mouseClick(c.direction > 0 ? stepper->incrementButton() : stepper->decrementButton(),
                              Qt::LeftButton);
        }
        c.change(edited);
        EXPECT_EQ(settings->rules(), expected);
        EXPECT_EQ(storedRules(), expected);
    }
}

TEST_F(RulesPageTest, ALongTitleWrapsOntoFurtherLines)
{
    const QString name = "Background indexing service of a rather long vendor suite that keeps running all day";
    const QUuid id = addRule("/opt/suite/bin/indexer", name);
    const QUuid next = addRule("/usr/bin/yes", "yes");
    RulesSettingsPage page(*settings);
    page.resize(541, 600);
    page.show();
    settle();
    auto* toggle = control<VelmSwitch>(&page, "toggle", id);
    ASSERT_TRUE(toggle);
    const QFontMetrics metrics(toggle->font());
    ASSERT_GT(metrics.horizontalAdvance(name), toggle->width());  // more than one line's worth
    EXPECT_GE(toggle->height(), 2 * metrics.height());
    // The card grows with it: the executable's line stays below the title, the next card below.
    const auto top = [&](QWidget* w) { return w->mapTo(&page, QPoint(0, 0)).y(); };
    EXPECT_LE(top(toggle) + toggle->height(), top(control<QWidget>(&page, "identity", id)));
    QWidget* card = control<QWidget>(&page, "row", id);
    EXPECT_LE(top(card) + card->height(), top(control<QWidget>(&page, "row", next)));
    // A short title keeps one line.
    EXPECT_LT(control<QWidget>(&page, "toggle", next)->height(), 2 * metrics.height());
}

namespace {

QList<AutoTerminationRule> manyRules(int count)
{
    QList<AutoTerminationRule> rules;
    for (int i = 0; i < count; ++i)
        rules.append(AutoTerminationRule(QString("/opt/worker/%1").arg(i), QString("worker %1").arg(i), 80, 120, 300));
    return rules;
}

QScrollBar* scrollBarOf(QWidget* page, const char* list)
{
    auto* area = page->findChild<QAbstractScrollArea*>(list);
    return area ? area->verticalScrollBar() : nullptr;
}

}  // namespace

TEST_F(RulesPageTest, TenThousandRulesMakeRowsOnlyForTheRulesInView)
{
    const QList<AutoTerminationRule> rules = manyRules(10000);
    settings->setRules(rules);
    RulesSettingsPage page(*settings);
    page.resize(541, 540);
    page.show();
    settle();
    EXPECT_LT(page.findChildren<VelmStepper*>().size(), 3 * 20);
    ASSERT_TRUE(control<QWidget>(&page, "row", rules.first().id));

    // At the end: the last rules, in order, with controls that edit their own rule.
    QScrollBar* bar = scrollBarOf(&page, "rules-list");
    ASSERT_TRUE(bar);
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(control<QWidget>(&page, "row", rules.first().id), nullptr);
    QWidget* before = control<QWidget>(&page, "row", rules[9998].id);
    QWidget* last = control<QWidget>(&page, "row", rules[9999].id);
    ASSERT_TRUE(before && last);
    EXPECT_TRUE(last->isVisible());
    EXPECT_LE(before->y() + before->height(), last->y());
    auto* cpu = control<VelmStepper>(&page, "cpu", rules[9999].id);
    QTest::mouseClick(cpu->incrementButton(), Qt::LeftButton);
    EXPECT_EQ(settings->rules()[9999].cpuThreshold, 90);
    EXPECT_EQ(settings->rules()[9998].cpuThreshold, 80);
    EXPECT_EQ(cpu->text(), "CPU 90%");
    EXPECT_EQ(control<VelmStepper>(&page, "cpu", rules[9998].id)->text(), "CPU 80%");

    QTest::mouseClick(control<QAbstractButton>(&page, "delete", rules[9999].id), Qt::LeftButton);
    settle();
    ASSERT_EQ(settings->rules().size(), 9999);
    EXPECT_EQ(settings->rules().last().id, rules[9998].id);
    EXPECT_EQ(control<QWidget>(&page, "row", rules[9999].id), nullptr);
    EXPECT_TRUE(control<QWidget>(&page, "row", rules[9998].id)->isVisible());
    EXPECT_EQ(storedRules().size(), 9999);
}

TEST_F(RulesPageTest, TabWalksOnIntoRulesNotYetInView)
{
    const QList<AutoTerminationRule> rules = manyRules(50);
    settings->setRules(rules);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* before = new QPushButton("before", &window);
    layout->addWidget(before);
    auto* page = new RulesSettingsPage(*settings, &window);
    layout->addWidget(page);
    window.resize(541, 540);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    // The last rule with a card in view, then Tab until the focus leaves it.
    int shown = 0;
    while (shown + 1 < rules.size() && control<QWidget>(page, "row", rules[shown + 1].id))
        ++shown;
    QWidget* card = control<QWidget>(page, "row", rules[shown].id);
    control<QWidget>(page, "toggle", rules[shown].id)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20 && card->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* nextCard = control<QWidget>(page, "row", rules[shown + 1].id);
    ASSERT_TRUE(nextCard);
    EXPECT_TRUE(nextCard->isAncestorOf(QApplication::focusWidget()));
    EXPECT_GE(nextCard->mapTo(page, QPoint(0, nextCard->height())).y(), 0);
    EXPECT_LE(nextCard->mapTo(&window, QPoint(0, nextCard->height())).y(), window.height());
    // And back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(control<QWidget>(page, "row", rules[shown].id)->isAncestorOf(QApplication::focusWidget()));

    // From outside, after rows were handed on, Tab comes to the first rule in view.
    auto* bar = page->findChild<QAbstractScrollArea*>("rules-list")->verticalScrollBar();
    for (const int part : {3, 2, 4})
        bar->setValue(bar->maximum() / part);
    settle();
    int firstShown = 0;
    while (!control<QWidget>(page, "row", rules[firstShown].id))
        ++firstShown;
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    // The list itself comes first (its arrow keys scroll), then its rows.
    EXPECT_EQ(QApplication::focusWidget(), page->findChild<QWidget*>("rules-list"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(page, "toggle", rules[firstShown].id));
}

TEST_F(RulesPageTest, TenThousandIgnoredEntriesMakeRowsOnlyForTheEntriesInView)
{
    QSet<QString> identities;
    for (int i = 0; i < 10000; ++i)
        identities.insert(QString("/opt/worker/%1").arg(i, 5, 10, QLatin1Char('0')));
    settings->setIgnoredIdentities(identities);
    IgnoreSettingsPage page(*settings);
    page.resize(541, 540);
    page.show();
    settle();
    EXPECT_LT(page.findChildren<VelmElidedLabel*>().size(), 40);
    ASSERT_TRUE(find<QWidget>(&page, IgnoreSettingsPage::removeButtonName("/opt/worker/00000")));

    QScrollBar* bar = scrollBarOf(&page, "ignored-list");
    ASSERT_TRUE(bar);
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(find<QWidget>(&page, IgnoreSettingsPage::removeButtonName("/opt/worker/00000")), nullptr);
    QStringList shown;
    for (auto* label : page.findChildren<VelmElidedLabel*>("ignored-identity"))
        shown << label->text();
    std::sort(shown.begin(), shown.end());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), "/opt/worker/09999");
    auto* remove = find<QAbstractButton>(&page, IgnoreSettingsPage::removeButtonName("/opt/worker/09999"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isVisible());
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(settings->ignoredIdentities().size(), 9999);
    EXPECT_FALSE(settings->ignoredIdentities().contains("/opt/worker/09999"));
    EXPECT_EQ(find<QWidget>(&page, IgnoreSettingsPage::removeButtonName("/opt/worker/09999")), nullptr);
    EXPECT_TRUE(find<QWidget>(&page, IgnoreSettingsPage::removeButtonName("/opt/worker/09998"))->isVisible());
}

// Scrolling a few pixels at a time through hundreds of entries, on both long pages: the rows
// that scroll out are handed on to the entries scrolling in, so the list keeps the same few row
// widgets all the way down (none is made anew, none thrown away).
TEST_F(RulesPageTest, LongListsHandTheirRowsOnWhileScrollingThroughHundredsOfEntries)
{
    settings->setRules(manyRules(400));
    QSet<QString> identities;
    for (int i = 0; i < 400; ++i)
        identities.insert(QString("/opt/worker/%1").arg(i, 3, 10, QLatin1Char('0')));
    settings->setIgnoredIdentities(identities);
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> pages = {
        {"rules-list", [this] { return new RulesSettingsPage(*settings); }},
        {"ignored-list", [this] { return new IgnoreSettingsPage(*settings); }},
    };
    for (const auto& [listName, make] : pages) {
        SCOPED_TRACE(listName);
        std::unique_ptr<QWidget> page(make());
        page->resize(541, 540);
        page->show();
        settle();
        auto* list = page->findChild<LazyRowList*>(listName);
        ASSERT_NE(list, nullptr);
        QScrollBar* bar = list->verticalScrollBar();
        const auto rowWidgets = [list] {
            int count = 0;
            for (QObject* child : list->viewport()->children())
                count += child->isWidgetType() ? 1 : 0;
            return count;
        };
        const int start = rowWidgets();
        ASSERT_GT(start, 1);
        std::vector<QPointer<QWidget>> seen;
        int lastShown = -1;
        const int step = std::max(1, bar->pageStep() / 3);
        for (int value = 0;; value = std::min(value + step, bar->maximum())) {
            bar->setValue(value);
            settle();
            EXPECT_LE(rowWidgets(), start + 1) << "at " << value;
            for (const auto& [index, row] : list->rowsInView()) {
                lastShown = std::max(lastShown, index);
                if (std::find(seen.begin(), seen.end(), row) == seen.end())
                    seen.emplace_back(row);
            }
            if (value == bar->maximum())
                break;
        }
        EXPECT_EQ(lastShown, 399) << "scrolled to the last entry";
        EXPECT_LE(static_cast<int>(seen.size()), start + 1) << "the same few rows showed every entry";
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const QPointer<QWidget>& row) { return !row.isNull(); }))
            << "no row was thrown away";
    }
}
