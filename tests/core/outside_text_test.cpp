#include "core/outside_text.h"

#include "support/test_application.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace pellwick;

namespace {

const QString kReplacement(QChar(QChar::ReplacementCharacter));

// What a tool tip shows: rich text as its document reads, anything else as it stands.
QString shownTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    pellwick::testing::ensureApplication(pellwick::testing::ApplicationKind::gui);
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

}  // namespace

TEST(OutsideText, MarkupStaysAsWrittenAndControlsBecomeVisible)
{
    const struct {
        QString in;
        QString shown;
    } cases[] = {
        {"<b>x</b>&y", "<b>x</b>&y"},
        {"<img src=/etc/passwd>", "<img src=/etc/passwd>"},
        {"&amp; &lt;", "&amp; &lt;"},
        {"한글 이름", "한글 이름"},
        {"", ""},
        {"two\nlines", "two" + kReplacement + "lines"},
        {"cr\rlf\u2028ls", "cr" + kReplacement + "lf" + kReplacement + "ls"},
        {"tab\there", "tab here"},
        {QString("nul") + QChar(0) + QString("esc\x1b[31m"), "nul" + kReplacement + "esc" + kReplacement + "[31m"},
        // A right-to-left override would show "cod.exe" as "exe.doc"; the order stays as stored.
        {"cod\u202Eexe.doc", "cod" + kReplacement + "exe.doc"},
        {"a\u2066b\u2069c\u202Ad\u202Ce", "a" + kReplacement + "b" + kReplacement + "c" + kReplacement + "d" + kReplacement + "e"},
        {"C1\u0085next\u009b", "C1" + kReplacement + "next" + kReplacement},
        // Right-to-left letters and marks are ordinary text.
        {"שלום\u200F", "שלום\u200F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutsideText::shown(c.in), c.shown) << c.in.toStdString();
        EXPECT_EQ(shownTip(OutsideText::toolTip(c.in)), c.shown) << c.in.toStdString();
    }
    // A tip that could not be taken for markup stays a plain string.
    EXPECT_EQ(OutsideText::toolTip("/usr/bin/yes"), "/usr/bin/yes");
}
