// What a process row puts on a drag: the process's identity (the key of the ignore list and
// of the auto-close rules) and its name, as Base64 of a compact JSON object
// {"identity":...,"displayName":...}. The text travels as text/plain and, so that a drop zone
// can tell a drag of ours from any other text, under the program's own MIME type as well.
#pragma once

#include "core/process_sample.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace pellwick {

struct ProcessDragPayload {
    QString identity;
    QString displayName;

    ProcessDragPayload() = default;
    ProcessDragPayload(QString identityText, QString name) : identity(std::move(identityText)), displayName(std::move(name)) {}
    explicit ProcessDragPayload(const ProcessSample& process) : identity(process.identity()), displayName(process.name) {}

    // The program's own MIME type: only drags that started in this program carry it.
    static const QString& mimeType();  // "application/x-pellwick-process"

    // The compact JSON text: members "identity" then "displayName", '/' written as "\/".
    QByteArray json() const;
    // Base64 (standard alphabet, padded, no line breaks) of json().
    QString text() const;
    // The drag's data: text() as text/plain and under mimeType().
    QMimeData* mimeData() const;

    // Strict: standard Base64 with its padding and nothing else, then a JSON object whose
    // "identity" and "displayName" are both strings (other members are ignored). Anything
    // else gives nothing.
    static std::optional<ProcessDragPayload> decode(const QString& text);

    bool operator==(const ProcessDragPayload&) const = default;
};

}  // namespace pellwick
