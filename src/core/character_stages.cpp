// The three CPU thresholds of the companion's stages and their checks, for the settings store,
// the monitor and the stage editor.
#include "core/character_stages.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pellwick {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Matches ^(?:[0-9]+|[0-9]{1,3}(?:,[0-9]{3})+)(?:\.[0-9]+)?$ over ASCII digits only.
bool matchesNumberForm(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    qsizetype lead = 0;
    while (i < n && isDigit(s[i])) {
        ++i;
        ++lead;
    }
    if (lead == 0)
        return false;
    if (i < n && s[i] == QLatin1Char(',')) {
        if (lead > 3)
            return false;
        while (i < n && s[i] == QLatin1Char(',')) {
            ++i;
            for (int k = 0; k < 3; ++k, ++i) {
                if (i >= n || !isDigit(s[i]))
                    return false;
            }
        }
        // A fourth digit after a group is not a group.
        if (i < n && isDigit(s[i]))
            return false;
    }
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        qsizetype fraction = 0;
        while (i < n && isDigit(s[i])) {
            ++i;
            ++fraction;
        }
        if (fraction == 0)
            return false;
    }
    return i == n;
}

}  // namespace

std::optional<CharacterStages> CharacterStages::make(double warm, double hot, double overload)
{
    for (const double v : {warm, hot, overload}) {
        if (!std::isfinite(v) || !allowedRange.contains(v))
            return std::nullopt;
    }
    if (hot < warm || overload < hot)
        return std::nullopt;
    return CharacterStages(warm, hot, overload);
}

std::optional<CharacterStages> CharacterStages::make(const QString& warm, const QString& hot, const QString& overload)
{
    const auto w = parse(warm);
    if (!w)
        return std::nullopt;
    const auto h = parse(hot);
    if (!h)
        return std::nullopt;
    const auto o = parse(overload);
    if (!o)
        return std::nullopt;
    return make(*w, *h, *o);
}

std::optional<double> CharacterStages::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!matchesNumberForm(trimmed))
        return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(trimmed.size()));
    for (const QChar c : trimmed) {
        if (c != QLatin1Char(','))
            ascii.push_back(static_cast<char>(c.unicode()));
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    if (!std::isfinite(value) || !allowedRange.contains(value))
        return std::nullopt;
    return value;
}

QString CharacterStages::text(double value)
{
    // Adding 0 turns -0 into 0. Fixed notation without a precision is the shortest text
    // that reads back as the same double, and whole values carry no decimal point.
    value += 0.0;
    char buffer[512];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
}

}  // namespace pellwick
