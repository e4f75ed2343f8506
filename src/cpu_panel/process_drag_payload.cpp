// A process row's drag payload written and read, for the rows that start a drag and the drop
// zones that take one.
#include "cpu_panel/process_drag_payload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMimeData>

namespace pellwick {

namespace {

// A JSON string as the platform encoder of the original format writes it: quotes,
// backslashes and slashes escaped, control characters as escapes, everything else as UTF-8.
void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

bool isBase64Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

const QString& ProcessDragPayload::mimeType()
{
    static const QString type = QStringLiteral("application/x-pellwick-process");
    return type;
}

QByteArray ProcessDragPayload::json() const
{
    QByteArray out = "{\"identity\":";
    appendJsonString(out, identity);
    out += ",\"displayName\":";
    appendJsonString(out, displayName);
    out += '}';
    return out;
}

QString ProcessDragPayload::text() const
{
    return QString::fromLatin1(json().toBase64());
}

QMimeData* ProcessDragPayload::mimeData() const
{
    auto* data = new QMimeData;
    const QString payload = text();
    data->setText(payload);
    data->setData(mimeType(), payload.toLatin1());
    return data;
}

std::optional<ProcessDragPayload> ProcessDragPayload::decode(const QString& text)
{
    // Strict Base64: whole quads of the standard alphabet, at most two '=' at the very end,
    // and the canonical form (unused bits zero), checked by encoding the result again.
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    if (QString::fromLatin1(bytes) != text)
        return std::nullopt;
    int padding = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0 || !isBase64Letter(c))
            return std::nullopt;
    }
    if (padding > 2)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.toBase64() != bytes)
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(decoded.decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue identity = object.value(QStringLiteral("identity"));
    const QJsonValue displayName = object.value(QStringLiteral("displayName"));
    if (!identity.isString() || !displayName.isString())
        return std::nullopt;
    return ProcessDragPayload(identity.toString(), displayName.toString());
}

}  // namespace pellwick
