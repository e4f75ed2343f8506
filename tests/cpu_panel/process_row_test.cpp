// Tests of one process row of the CPU panel: its figures, what it offers and its in-place
// updates.
#include "core/localization.h"
#include "style/panel_style.h"
#include "cpu_panel/process_row.h"
#include "cpu_panel/process_drag_payload.h"
#include "support/test_application.h"

#include <QAction>
#include <QDrag>
#include <QMimeData>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace pellwick::testing {
namespace {

MonitoredProcess row(double cpu, double seconds = 0, ProtectionKind kind = ProtectionKind::none, bool blocksManual = false,
                     bool blocksAutomatic = false, bool ignored = false, bool rule = false)
{
    MonitoredProcess p;
    p.sample.pid = 4321;
    p.sample.name = QStringLiteral("worker");
    p.sample.cpuPercent = cpu;
    p.secondsAboveThreshold = seconds;
    p.safety.kind = kind;
    p.safety.reason = QStringLiteral("백그라운드에서 기준을 초과했습니다.");
    p.safety.blocksManualTermination = blocksManual;
    p.safety.blocksAutomaticTermination = blocksAutomatic;
    p.isIgnored = ignored;
    p.hasAutomaticRule = rule;
    return p;
}

class ProcessRowTest : public ::testing::Test {
protected:
    ProcessRowTest()
    {
        ensureApplication(ApplicationKind::widgets);
        L10n::setLanguage(AppLanguage::korean);
    }
    ~ProcessRowTest() override { L10n::setLanguage(AppLanguage::english); }
};

TEST_F(ProcessRowTest, Figures)
{
    const struct {
        double cpu;
        const char* badge;
        const char* detail;
    } cases[] = {
        {153.46, "153", "153.5%"}, {0.99, "0", "1.0%"}, {100, "100", "100.0%"}, {std::nan(""), "0", "0.0%"}, {1e300, "1000000000000", "1000000000000.0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessRow::badgeText(c.cpu), QString::fromLatin1(c.badge)) << c.cpu;
        EXPECT_EQ(ProcessRow::cpuText(c.cpu), QString::fromLatin1(c.detail)) << c.cpu;
    }
    EXPECT_TRUE(ProcessRow::isWarm(row(10, 120), 120));
    EXPECT_FALSE(ProcessRow::isWarm(row(10, 119), 120));
    EXPECT_EQ(ProcessRow::detailText(row(10, 65)), QStringLiteral("10.0% · 누적 1분 5초"));
    EXPECT_EQ(ProcessRow::detailText(row(10, 65, ProtectionKind::system, true, true)),
              QStringLiteral("10.0% · 누적 1분 5초 · ") + ProtectionKinds::title(ProtectionKind::system));
    EXPECT_EQ(ProcessRow::pidLine(row(10)), QStringLiteral("PID 4321 · 백그라운드에서 기준을 초과했습니다."));
}

TEST_F(ProcessRowTest, WhatARowOffersFollowsItsFlags)
{
    struct Case {
        const char* what;
        MonitoredProcess process;
        bool stop, ignore, allow, marker, protectionShown;
    };
    const Case cases[] = {
        {"unprotected", row(50), true, true, true, false, false},
        {"system", row(50, 0, ProtectionKind::system, true, true), false, true, false, false, true},
        {"foreground", row(50, 0, ProtectionKind::foreground, false, true), true, true, false, false, true},
        {"ignored", row(50, 0, ProtectionKind::ignored, false, true, true), true, false, false, false, true},
        {"ignored with a rule", row(50, 0, ProtectionKind::ignored, false, true, true, true), true, false, false, true, true},
        {"rule", row(50, 0, ProtectionKind::none, false, false, false, true), true, true, false, true, false},
    };
    for (const Case& c : cases) {
        int terminated = 0;
        ProcessRow r(row(1), 120, [&] { ++terminated; }, [] {}, [] {});
        r.setProcess(c.process, 120);  // the same row widget, updated in place
        EXPECT_EQ(r.stopButton()->isEnabled(), c.stop) << c.what;
        EXPECT_EQ(r.terminateAction()->isEnabled(), c.stop) << c.what;
        EXPECT_EQ(r.ignoreAction()->isEnabled(), c.ignore) << c.what;
        EXPECT_EQ(r.allowAction()->isEnabled(), c.allow) << c.what;
        EXPECT_FALSE(r.pidAction()->isEnabled()) << c.what;
        EXPECT_EQ(r.findChild<QLabel*>(QStringLiteral("automaticRuleMarker"))->isVisibleTo(&r), c.marker) << c.what;
        EXPECT_EQ(r.findChild<QLabel*>(QStringLiteral("processProtection"))->isVisibleTo(&r), c.protectionShown) << c.what;
        EXPECT_EQ(r.stopButton()->toolTip(),
                  Qt::convertFromPlainText(c.stop ? QStringLiteral("종료 요청") : c.process.safety.reason, Qt::WhiteSpaceNormal))
            << c.what;
        r.stopButton()->click();
        EXPECT_EQ(terminated, c.stop ? 1 : 0) << c.what;
    }
}

TEST_F(ProcessRowTest, TheDetailLineTurnsWarmAtTheRequiredTime)
{
    ProcessRow r(row(10, 119), 120, {}, {}, {});
    auto* accumulated = r.findChild<QLabel*>(QStringLiteral("processAccumulated"));
    EXPECT_EQ(accumulated->palette().color(QPalette::WindowText), PanelStyle::secondary());
    r.setProcess(row(10, 120), 120);
    EXPECT_EQ(accumulated->palette().color(QPalette::WindowText), VelmTheme::warm());
    EXPECT_EQ(accumulated->text(), QStringLiteral("누적 2분 0초"));
}

}  // namespace
}  // namespace pellwick::testing

namespace pellwick::testing {
namespace {

// The picture a dragged row carries lets the drop zones under it show through, and the row is
// held by the point where it was picked up.
TEST_F(ProcessRowTest, ADraggedRowIsSeeThroughAndHeldWhereItWasPickedUp)
{
    ProcessRow shown(row(90, 130), 120, [] {}, [] {}, [] {});
    shown.resize(420, 61);
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "compositor" : "no compositor");
        shown.setCompositorProvider([compositor] { return compositor; });
        std::unique_ptr<QDrag> drag(shown.makeDrag(QPoint(37, 21)));
        EXPECT_EQ(drag->hotSpot(), QPoint(37, 21));
        const QImage picture = drag->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), shown.size() * drag->pixmap().devicePixelRatio());
        EXPECT_TRUE(ProcessDragPayload::decode(drag->mimeData()->text()).has_value());
        int clear = 0;
        int whole = 0;
        int partial = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int alpha = qAlpha(picture.pixel(x, y));
                clear += alpha == 0;
                whole += alpha == 255;
                partial += alpha > 0 && alpha < 255;
            }
        }
        const int all = picture.width() * picture.height();
        if (compositor) {
            // Every pixel at the same part opacity: the zones show through the whole row.
            EXPECT_EQ(partial, all);
            EXPECT_NEAR(qAlpha(picture.pixel(5, 5)), 255 * ProcessRow::dragOpacity, 2);
        } else {
            // Nothing half-clear (it would show dark without a compositor): every other pixel.
            EXPECT_EQ(partial, 0);
            EXPECT_EQ(clear, all / 2);
            EXPECT_EQ(whole, all - all / 2);
            EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 255);
            EXPECT_EQ(qAlpha(picture.pixel(1, 0)), 0);
            EXPECT_EQ(qAlpha(picture.pixel(0, 1)), 0);
        }
    }
}

}  // namespace
}  // namespace pellwick::testing
