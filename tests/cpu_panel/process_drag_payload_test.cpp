// Tests of a process row's drag payload and of the drop zones that accept only the program's
// own drags.
#include "cpu_panel/pet_drop_zone.h"
#include "cpu_panel/process_drag_payload.h"
#include "support/test_application.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

namespace pellwick::testing {
namespace {

ProcessSample sample(QString name, QString path)
{
    ProcessSample s;
    s.pid = 42;
    s.name = std::move(name);
    s.executablePath = std::move(path);
    return s;
}

QString base64(const QByteArray& json)
{
    return QString::fromLatin1(json.toBase64());
}

TEST(ProcessDragPayload, TheYesExampleIsByteForByte)
{
    const ProcessDragPayload payload(sample(QStringLiteral("yes"), QStringLiteral("/usr/bin/yes")));
    const QByteArray json = payload.json();
    EXPECT_EQ(json, QByteArray(R"({"identity":"\/usr\/bin\/yes","displayName":"yes"})"));
    EXPECT_EQ(json.size(), 50);
    const QString text = payload.text();
    EXPECT_EQ(text.size(), 68);
    EXPECT_TRUE(text.endsWith(QLatin1Char('=')));
    EXPECT_FALSE(text.endsWith(QStringLiteral("==")));
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), json);

    const auto decoded = ProcessDragPayload::decode(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->identity, QStringLiteral("/usr/bin/yes"));
    EXPECT_EQ(decoded->displayName, QStringLiteral("yes"));

    // A process without a path drags its name as the identity.
    EXPECT_EQ(ProcessDragPayload(sample(QStringLiteral("yes"), QString())).identity, QStringLiteral("yes"));
}

TEST(ProcessDragPayload, TheDragCarriesTheTextAndThePrivateType)
{
    const ProcessDragPayload payload(QStringLiteral("/usr/bin/yes"), QStringLiteral("yes"));
    std::unique_ptr<QMimeData> data(payload.mimeData());
    EXPECT_EQ(data->text(), payload.text());
    EXPECT_EQ(data->data(ProcessDragPayload::mimeType()), payload.text().toLatin1());
}

TEST(ProcessDragPayload, NamesWithQuotesControlsAndHangulSurviveTheRoundTrip)
{
    const ProcessDragPayload payload(QStringLiteral("/opt/a \"b\"\\c\n\t/메모"), QStringLiteral("메모\x01"));
    const auto decoded = ProcessDragPayload::decode(payload.text());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, payload);
}

TEST(ProcessDragPayload, DecodingIsStrict)
{
    const QString good = base64(R"({"identity":"yes","displayName":"yes"})");
    ASSERT_TRUE(ProcessDragPayload::decode(good));
    const QString withSlashes = ProcessDragPayload(QStringLiteral("/usr/bin/yes?>"), QStringLiteral("yes>>>>>>")).text();
    ASSERT_TRUE(withSlashes.contains(QLatin1Char('+')) || withSlashes.contains(QLatin1Char('/')));

    QString urlSafe = withSlashes;
    urlSafe.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
    QString withBreak = good;
    withBreak.insert(8, QLatin1Char('\n'));
    QString withSpace = good;
    withSpace.insert(8, QLatin1Char(' '));
    QString unpadded = ProcessDragPayload(QStringLiteral("/usr/bin/yes"), QStringLiteral("yes")).text();
    unpadded.remove(QLatin1Char('='));

    const struct {
        const char* what;
        QString text;
    } refused[] = {
        {"empty", QString()},
        {"no padding", unpadded},
        {"URL-safe alphabet", urlSafe},
        {"line break inside", withBreak},
        {"space inside", withSpace},
        {"trailing line break", good + QLatin1Char('\n')},
        {"padding in the middle", QStringLiteral("QQ==QUFB")},
        {"not Base64 at all", QStringLiteral("hello, world")},
        {"identity is a number", base64(R"({"identity":5,"displayName":"yes"})")},
        {"displayName is null", base64(R"({"identity":"yes","displayName":null})")},
        {"no displayName", base64(R"({"identity":"yes"})")},
        {"not an object", base64(R"(["yes","yes"])")},
        {"trailing bytes", base64(R"({"identity":"yes","displayName":"yes"}x)")},
        {"two objects", base64(R"({"identity":"yes","displayName":"yes"}{})")},
        {"not JSON", base64("yes")},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ProcessDragPayload::decode(c.text)) << c.what;

    // Order, whitespace and other members do not matter.
    const auto extra = ProcessDragPayload::decode(base64(R"( { "displayName" : "Yes", "pid": 7, "identity":"\/bin\/yes" } )"));
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->identity, QStringLiteral("/bin/yes"));
    EXPECT_EQ(extra->displayName, QStringLiteral("Yes"));
}

TEST(PetDropZone, AcceptsOnlyOurOwnDragsOfTheProcessType)
{
    ensureApplication(ApplicationKind::widgets);
    QObject ourRow;
    const ProcessDragPayload payload(QStringLiteral("/usr/bin/yes"), QStringLiteral("yes"));

    std::unique_ptr<QMimeData> ours(payload.mimeData());
    QMimeData plainText;  // the same text, as a browser or another program would drag it
    plainText.setText(payload.text());

    EXPECT_TRUE(PetDropZone::accepts(ours.get(), &ourRow));
    EXPECT_FALSE(PetDropZone::accepts(ours.get(), nullptr)) << "a drag from another program has no source here";
    EXPECT_FALSE(PetDropZone::accepts(&plainText, &ourRow)) << "plain text of ours, not a row";
    EXPECT_FALSE(PetDropZone::accepts(&plainText, nullptr));
    EXPECT_FALSE(PetDropZone::accepts(nullptr, &ourRow));
}

}  // namespace
}  // namespace pellwick::testing
