/*
 * Checks how a termination rule is written to JSON, read back, compared, hashed and matched
 * against a process sample. The writing tests start from one fixed rule whose strings need
 * escaping, while the reading tests start from JSON text in which a single key can be broken at a
 * time. Failed reads and writes come back as an empty result, and one bad rule fails the whole
 * list it belongs to.
 */
#include "core/auto_termination_rule.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace pellwick;

namespace {

AutoTerminationRule sampleRule()
{
    // The quotes, backslash, newline and accented letters make the writer escape some characters
    // and pass others through; the fixed id lets the output be compared byte for byte.
    return AutoTerminationRule(QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")),
                               QStringLiteral("/opt/Render \"Farm\"/bin/réndér\\x"), QStringLiteral("Render\nFarm"),
                               80.5, 120, 300, false);
}

ProcessSample sampleWith(const QString& name, const QString& path)
{
    ProcessSample s;
    s.pid = 42;
    s.name = name;
    s.executablePath = path;
    return s;
}

// Returns a list holding one rule, as text. A key the object does not have ends up as an extra
// one, because removing it first does nothing.
QByteArray ruleObject(const char* replaceKey = nullptr, const char* replacement = nullptr)
{
    QJsonObject o{{"id", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                  {"executableIdentity", "/usr/bin/x"},
                  {"displayName", "x"},
                  {"cpuThreshold", 80},
                  {"requiredDuration", 120},
                  {"requiredBackgroundDuration", 300},
                  {"isEnabled", true}};
    QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    if (replaceKey) {
        // Swap one key's value (or drop it with an empty replacement) at the text level.
        o.remove(QLatin1String(replaceKey));
        text = QJsonDocument(o).toJson(QJsonDocument::Compact);
        if (replacement && *replacement) {
            // Cutting the closing brace and appending raw text lets a case carry a value that
            // QJsonObject could not produce, such as 1e400. For isEnabled and 1 the object then
            // ends in ,"isEnabled":1}.
            text.chop(1);
            text += ",\"" + QByteArray(replaceKey) + "\":" + replacement + "}";
        }
    }
    return "[" + text + "]";
}

}  // namespace

TEST(AutoTerminationRule, WritesKeysInFieldOrderAndReadsBackEqual)
{
    const AutoTerminationRule rule = sampleRule();
    const auto json = rule.toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ(*json,
              QByteArray("{\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\","
                         "\"executableIdentity\":\"/opt/Render \\\"Farm\\\"/bin/r\xc3\xa9nd\xc3\xa9r\\\\x\","
                         "\"displayName\":\"Render\\nFarm\",\"cpuThreshold\":80.5,\"requiredDuration\":120,"
                         "\"requiredBackgroundDuration\":300,\"isEnabled\":false}"));

    // These magnitudes come back equal only if the writer keeps full double precision. The omitted
    // last argument leaves the rule enabled.
    const AutoTerminationRule other(QStringLiteral("b"), QStringLiteral("b"), 1e-9, 1e15, 0.1);
    const auto list = AutoTerminationRule::encodeList({rule, other});
    ASSERT_TRUE(list);
    const auto back = AutoTerminationRule::decodeList(*list);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ((*back)[0], rule);
    EXPECT_EQ((*back)[1], other);
    EXPECT_TRUE(other.isEnabled);
    EXPECT_EQ(AutoTerminationRule::encodeList({}), QByteArray("[]"));
}

TEST(AutoTerminationRule, ReadingNeedsEveryKeyWithItsType)
{
    const auto good = AutoTerminationRule::decodeList(ruleObject());
    ASSERT_TRUE(good);
    EXPECT_EQ(good->at(0).cpuThreshold, 80.0);  // an integer reads as a float
    EXPECT_EQ(good->at(0).id, QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));

    // An empty value stands for a missing key. The ids fail for having braces, lacking dashes or
    // holding a non-hex g, and 1e400 overflows a double.
    const struct {
        const char* key;
        const char* value;
    } bad[] = {
        {"isEnabled", ""},          {"id", ""},                  {"executableIdentity", ""},
        {"isEnabled", "1"},         {"cpuThreshold", "\"80\""},  {"requiredDuration", "null"},
        {"displayName", "7"},       {"id", "\"{0f8fad5b-d9cb-469f-a165-70867728950e}\""},
        {"id", "\"0f8fad5bd9cb469fa16570867728950e\""},          {"id", "\"0f8fad5b-d9cb-469f-a165-70867728950g\""},
        {"requiredBackgroundDuration", "1e400"},
    };
    for (const auto& c : bad)
        EXPECT_FALSE(AutoTerminationRule::decodeList(ruleObject(c.key, c.value))) << c.key << " " << c.value;

    // An unknown key is ignored, so a list with additional fields still loads.
    EXPECT_TRUE(AutoTerminationRule::decodeList(ruleObject("laterVersionKey", "[1,2]")));
    EXPECT_FALSE(AutoTerminationRule::decodeList("{}"));
    EXPECT_FALSE(AutoTerminationRule::decodeList("[1]"));
    EXPECT_FALSE(AutoTerminationRule::decodeList("not json"));
    // One unreadable rule makes the whole list unreadable.
    QByteArray mixed = ruleObject();
    mixed.chop(1);
    mixed += ",{}]";
    EXPECT_FALSE(AutoTerminationRule::decodeList(mixed));
}

TEST(AutoTerminationRule, NonFiniteNumbersCannotBeWritten)
{
    // JSON has no notation for NaN or infinity, so writing has to fail, even when a valid rule
    // comes first in the list.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        AutoTerminationRule rule = sampleRule();
        rule.requiredDuration = bad;
        EXPECT_FALSE(rule.toJson());
        EXPECT_FALSE(AutoTerminationRule::encodeList({sampleRule(), rule}));
    }
}

TEST(AutoTerminationRule, EqualityMatchingAndHash)
{
    const AutoTerminationRule a = sampleRule();
    AutoTerminationRule b = a;
    EXPECT_EQ(a, b);
    b.displayName = QStringLiteral("other");
    EXPECT_NE(a, b);

    AutoTerminationRule zero = a;
    zero.cpuThreshold = 0.0;
    // The two zeros compare equal but differ in their sign bit, so a hash taken over the raw bits
    // would break the rule that equal values hash alike.
    AutoTerminationRule negativeZero = a;
    negativeZero.cpuThreshold = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));

    EXPECT_NE(AutoTerminationRule(QStringLiteral("x"), QStringLiteral("x"), 1, 1, 1).id,
              AutoTerminationRule(QStringLiteral("x"), QStringLiteral("x"), 1, 1, 1).id);

    AutoTerminationRule disabled(QStringLiteral("/usr/bin/x"), QStringLiteral("x"), 80, 120, 300, false);
    // Matching ignores isEnabled, so a caller that acts on a match has to check that flag itself.
    EXPECT_TRUE(disabled.matches(sampleWith(QStringLiteral("x"), QStringLiteral("/usr/bin/x"))));
    // A sample with a path is judged by the path, even though its name equals the identity; the
    // name counts below, where the path is empty.
    EXPECT_FALSE(disabled.matches(sampleWith(QStringLiteral("/usr/bin/x"), QStringLiteral("/usr/bin/y"))));
    AutoTerminationRule byName(QStringLiteral("kworker"), QStringLiteral("k"), 80, 120, 300);
    EXPECT_TRUE(byName.matches(sampleWith(QStringLiteral("kworker"), QString())));
}
