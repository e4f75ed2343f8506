// The "as seen" tool draws every companion through the program's own views from the generated
// pictures. It is run here on the built resources, so that a change to the views or the
// pictures that breaks it shows at once.
#include "generated_resources.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// A pixel of a figure rather than of the grey sheet, its panels or its labels.
bool colourful(QRgb p) {
    const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
    return qAlpha(p) == 255 && hi - lo >= 40;
}

TEST(AsSeenSheet, DrawsEveryCompanionFromTheBuiltPictures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.path() + QStringLiteral("/as-seen.png");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(PELLWICK_AS_SEEN_EXE), {QStringLiteral("--resources"), resourcesDir(), QStringLiteral("--out"), out});
    ASSERT_TRUE(run.waitForFinished(240000));
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const QImage sheet = QImage(out).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(sheet.isNull()) << "no PNG written";
    // Five companions, each with a row of tray icons, her floating picture and the cards.
    EXPECT_GE(sheet.width(), 600);
    EXPECT_GE(sheet.height(), 5 * 300);
    EXPECT_LE(sheet.width(), 16000);
    EXPECT_LE(sheet.height(), 16000);
    // Figures everywhere down the sheet: the first and the last companion are drawn, and no
    // fifth of the sheet is only panels and labels.
    const int band = sheet.height() / 5;
    for (int b = 0; b < 5; ++b) {
        int figure = 0;
        for (int y = b * band; y < (b + 1) * band; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                figure += colourful(line[x]);
            }
        }
        EXPECT_GE(figure, sheet.width() * band / 100) << "band " << b << " of the sheet is nearly blank";
    }
}

}  // namespace
