// The stored state of the first companion's gifts and its JSON form, for the gift store.
#include "growth/gift_state.h"

#include "core/json_object.h"
#include "growth/stored_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellwick {

namespace {

QJsonArray stringArray(const std::set<QString>& values)
{
    QJsonArray out;
    for (const QString& v : values)
        out.append(v);
    return out;
}

std::optional<std::set<QString>> decodeStringSet(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::set<QString> out;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.insert(element.toString());
    }
    return out;
}

std::optional<PendingGift> decodePending(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QLatin1String("itemID"));
    const auto rawTier = StoredValue::integer(o.value(QLatin1String("tier")));
    if (!id.isString() || !rawTier)
        return std::nullopt;
    const auto tier = GiftTiers::fromRawValue(*rawTier);
    if (!tier)
        return std::nullopt;
    PendingGift gift{id.toString(), *tier, std::nullopt};
    const QJsonValue anniversary = o.value(QLatin1String("anniversary"));
    if (!anniversary.isUndefined() && !anniversary.isNull()) {
        const auto day = StoredValue::integer(anniversary);
        if (!day)
            return std::nullopt;
        gift.anniversary = *day;
    }
    return gift;
}

}  // namespace

QByteArray GiftState::encode() const
{
    QJsonArray pendingArray;
    for (const PendingGift& gift : pending) {
        QJsonObject g;
        g.insert(QStringLiteral("itemID"), gift.itemID);
        g.insert(QStringLiteral("tier"), GiftTiers::rawValue(gift.tier));
        if (gift.anniversary)
            g.insert(QStringLiteral("anniversary"), QJsonValue(static_cast<qint64>(*gift.anniversary)));
        pendingArray.append(g);
    }
    QJsonArray anniversaryArray;
    for (std::int64_t day : anniversaries)
        anniversaryArray.append(QJsonValue(static_cast<qint64>(day)));

    QJsonObject o;
    o.insert(QStringLiteral("firstDay"), firstDay);
    o.insert(QStringLiteral("sessionSeconds"), sessionSeconds);
    o.insert(QStringLiteral("nextCheckAt"), nextCheckAt);
    if (lastGift)
        o.insert(QStringLiteral("lastGift"), *lastGift - referenceEpoch);
    o.insert(QStringLiteral("lastGiftDay"), lastGiftDay);
    o.insert(QStringLiteral("pending"), pendingArray);
    o.insert(QStringLiteral("owned"), stringArray(owned));
    o.insert(QStringLiteral("newItems"), stringArray(newItems));
    o.insert(QStringLiteral("giftsSinceEpic"), QJsonValue(static_cast<qint64>(giftsSinceEpic)));
    o.insert(QStringLiteral("anniversaries"), anniversaryArray);
    o.insert(QStringLiteral("hintDay"), hintDay);
    o.insert(QStringLiteral("legacyMigrated"), legacyMigrated);
    o.insert(QStringLiteral("rarePicksUsed"), QJsonValue(static_cast<qint64>(rarePicksUsed)));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<GiftState> GiftState::decode(const QByteArray& json)
{
    const std::optional<QJsonObject> parsed = jsonObject(json);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& o = *parsed;
    auto field = [&](const char* key) { return o.value(QLatin1String(key)); };

    GiftState s;
    for (auto [key, into] : {std::pair{"firstDay", &s.firstDay}, std::pair{"lastGiftDay", &s.lastGiftDay},
                             std::pair{"hintDay", &s.hintDay}}) {
        const QJsonValue v = field(key);
        if (!v.isString())
            return std::nullopt;
        *into = v.toString();
    }
    for (auto [key, into] : {std::pair{"sessionSeconds", &s.sessionSeconds}, std::pair{"nextCheckAt", &s.nextCheckAt}}) {
        const QJsonValue v = field(key);
        if (!v.isDouble())
            return std::nullopt;
        *into = v.toDouble();
    }
    for (auto [key, into] :
         {std::pair{"giftsSinceEpic", &s.giftsSinceEpic}, std::pair{"rarePicksUsed", &s.rarePicksUsed}}) {
        const auto n = StoredValue::integer(field(key));
        if (!n)
            return std::nullopt;
        *into = *n;
    }
    const QJsonValue migrated = field("legacyMigrated");
    if (!migrated.isBool())
        return std::nullopt;
    s.legacyMigrated = migrated.toBool();

    const QJsonValue lastGift = field("lastGift");
    if (!lastGift.isUndefined() && !lastGift.isNull()) {
        if (!lastGift.isDouble())
            return std::nullopt;
        s.lastGift = lastGift.toDouble() + referenceEpoch;
    }

    const QJsonValue pending = field("pending");
    if (!pending.isArray())
        return std::nullopt;
    for (const QJsonValue& element : pending.toArray()) {
        auto gift = decodePending(element);
        if (!gift)
            return std::nullopt;
        s.pending.push_back(std::move(*gift));
    }

    auto owned = decodeStringSet(field("owned"));
    auto newItems = decodeStringSet(field("newItems"));
    if (!owned || !newItems)
        return std::nullopt;
    s.owned = std::move(*owned);
    s.newItems = std::move(*newItems);

    const QJsonValue anniversaries = field("anniversaries");
    if (!anniversaries.isArray())
        return std::nullopt;
    for (const QJsonValue& element : anniversaries.toArray()) {
        const auto day = StoredValue::integer(element);
        if (!day)
            return std::nullopt;
        s.anniversaries.insert(*day);
    }
    return s;
}

}  // namespace pellwick
