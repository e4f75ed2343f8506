// Reading a stored or fetched JSON text that must hold one object (the progression states,
// the update manifest): the object, or nothing for text that is not JSON or holds anything else.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <optional>

namespace pellwick {

inline std::optional<QJsonObject> jsonObject(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

}  // namespace pellwick
