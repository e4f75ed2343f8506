// The user's permission to let the program send a normal quit request to one program by
// itself, with the CPU threshold and observation times that must be met first.
#pragma once

#include "core/process_sample.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pellwick {

struct AutoTerminationRule {
    QUuid id;
    QString executableIdentity;  // a ProcessSample identity: executable path, or name without one
    QString displayName;
    double cpuThreshold = 0;                // percent of one core
    double requiredDuration = 0;            // seconds at or above cpuThreshold
    double requiredBackgroundDuration = 0;  // seconds without a protection that blocks automatic quitting
    bool isEnabled = true;

    AutoTerminationRule(QUuid id, QString executableIdentity, QString displayName, double cpuThreshold,
                        double requiredDuration, double requiredBackgroundDuration, bool isEnabled = true);
    // A rule with a new random id.
    AutoTerminationRule(QString executableIdentity, QString displayName, double cpuThreshold,
                        double requiredDuration, double requiredBackgroundDuration, bool isEnabled = true);

    // The sample's identity equals executableIdentity; isEnabled is not consulted.
    bool matches(const ProcessSample& sample) const;

    bool operator==(const AutoTerminationRule&) const = default;

    // One rule as a JSON object text with its seven keys in field order. Nothing when a
    // number is not finite: JSON has no form for it.
    std::optional<QByteArray> toJson() const;
    // Needs all seven keys with their JSON types and a 36-character UUID text; other keys
    // are ignored. Nothing when any of it is wrong or a number is out of range.
    static std::optional<AutoTerminationRule> fromJson(const QJsonValue& value);

    // The list as one JSON array, in order; nothing when any rule cannot be encoded.
    static std::optional<QByteArray> encodeList(const QList<AutoTerminationRule>& rules);
    // Nothing unless the data is a JSON array whose every element is a readable rule.
    static std::optional<QList<AutoTerminationRule>> decodeList(const QByteArray& data);
};

size_t qHash(const AutoTerminationRule& rule, size_t seed = 0);

}  // namespace pellwick
