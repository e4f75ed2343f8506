// The wardrobe's stored state and its JSON form, for the dress-up store.
#include "growth/dressup_state.h"

#include "core/json_object.h"
#include "growth/dressup_item.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pellwick {

namespace {

QByteArray jsonString(const QString& s)
{
    // Qt escapes the text inside a one-element array; take it back out.
    const QByteArray wrapped = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

template <typename Number>
QByteArray jsonNumber(Number v)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QByteArray(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QByteArray jsonStrings(const std::set<QString>& values)
{
    QByteArray out = "[";
    bool first = true;
    for (const QString& v : values) {
        if (!first)
            out += ',';
        out += jsonString(v);
        first = false;
    }
    return out + ']';
}

// A JSON number that is a whole number JSON holds exactly.
std::optional<std::int64_t> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > static_cast<double>(DressupState::maxExactInteger))
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

std::optional<std::uint64_t> unsignedNumber(const QJsonValue& v)
{
    const auto whole = wholeNumber(v);
    if (!whole || *whole < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*whole);
}

std::optional<std::set<QString>> strings(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    std::set<QString> out;
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.insert(element.toString());
    }
    return out;
}

bool fitsExactly(std::uint64_t v)
{
    return v <= static_cast<std::uint64_t>(DressupState::maxExactInteger);
}

bool fitsExactly(std::int64_t v)
{
    return v <= DressupState::maxExactInteger && v >= -DressupState::maxExactInteger;
}

}  // namespace

std::optional<QByteArray> DressupState::encode() const
{
    if (!std::isfinite(activeSecondsToday) || !fitsExactly(shards) || !fitsExactly(workBoxesToday) ||
        !fitsExactly(bytesToday) || (lastBytes && !fitsExactly(*lastBytes)))
        return std::nullopt;
    QByteArray out = "{\"owned\":";
    out += jsonStrings(owned);
    out += ",\"hair\":";
    out += jsonString(HairColors::rawValue(hair));
    out += ",\"shoe\":";
    out += jsonString(ShoeColors::rawValue(shoe));
    out += ",\"unopened\":[";
    for (size_t i = 0; i < unopened.size(); ++i) {
        if (i)
            out += ',';
        out += jsonString(DressupBoxes::rawValue(unopened[i]));
    }
    out += "],\"shards\":";
    out += jsonNumber(shards);
    out += ",\"newItems\":";
    out += jsonStrings(newItems);
    out += ",\"day\":";
    out += jsonString(day);
    out += ",\"activeSecondsToday\":";
    out += jsonNumber(activeSecondsToday + 0.0);  // no negative zero
    out += ",\"workBoxesToday\":";
    out += jsonNumber(workBoxesToday);
    out += ",\"bytesToday\":";
    out += jsonNumber(bytesToday);
    out += ",\"surfBoxToday\":";
    out += surfBoxToday ? "true" : "false";
    if (lastBytes) {
        out += ",\"lastBytes\":";
        out += jsonNumber(*lastBytes);
    }
    out += '}';
    return out;
}

std::optional<DressupState> DressupState::decode(const QByteArray& json)
{
    const std::optional<QJsonObject> parsed = jsonObject(json);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& o = *parsed;
    auto field = [&o](const char* key) { return o.value(QLatin1String(key)); };

    DressupState s;
    const auto owned = strings(field("owned"));
    const QJsonValue hair = field("hair");
    const QJsonValue shoe = field("shoe");
    const QJsonValue unopened = field("unopened");
    const auto shards = wholeNumber(field("shards"));
    const auto newItems = strings(field("newItems"));
    const QJsonValue day = field("day");
    const QJsonValue active = field("activeSecondsToday");
    const auto workBoxes = wholeNumber(field("workBoxesToday"));
    const auto bytesToday = unsignedNumber(field("bytesToday"));
    const QJsonValue surf = field("surfBoxToday");
    if (!owned || !hair.isString() || !shoe.isString() || !unopened.isArray() || !shards || !newItems ||
        !day.isString() || !active.isDouble() || !workBoxes || !bytesToday || !surf.isBool())
        return std::nullopt;

    const auto hairColor = HairColors::fromRawValue(hair.toString());
    const auto shoeColor = ShoeColors::fromRawValue(shoe.toString());
    if (!hairColor || !shoeColor)
        return std::nullopt;
    for (const QJsonValue& box : unopened.toArray()) {
        const auto parsed = box.isString() ? DressupBoxes::fromRawValue(box.toString()) : std::nullopt;
        if (!parsed)
            return std::nullopt;
        s.unopened.push_back(*parsed);
    }
    if (!std::isfinite(active.toDouble()))
        return std::nullopt;

    const QJsonValue last = field("lastBytes");
    if (!last.isUndefined() && !last.isNull()) {
        const auto value = unsignedNumber(last);
        if (!value)
            return std::nullopt;
        s.lastBytes = *value;
    }

    s.owned = *owned;
    s.hair = *hairColor;
    s.shoe = *shoeColor;
    // Counts outside their range cannot have been written by this program: clamped, so that
    // a negative count neither hands out boxes without end nor leaves a debt of shards.
    s.shards = std::max<std::int64_t>(*shards, 0);
    s.newItems = *newItems;
    s.day = day.toString();
    s.activeSecondsToday = active.toDouble();
    s.workBoxesToday = std::clamp<std::int64_t>(*workBoxes, 0, DressupRules::workBoxesPerDay);
    s.bytesToday = *bytesToday;
    s.surfBoxToday = surf.toBool();
    return s;
}

}  // namespace pellwick
