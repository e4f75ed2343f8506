// Rendering of the L(...) texts in the interface language (Korean as written, English from the
// catalogue), for every text a user sees.
#include "core/localization.h"

#include "core/english_catalogue.h"
#include "core/enum_names.h"
#include "platform/key_value_store.h"

#include <QHash>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <mutex>

namespace pellwick {

namespace AppLanguages {
namespace {
constexpr auto names = enumNames<AppLanguage>({"en", "ko"});
}  // namespace

const std::vector<AppLanguage>& allCases() { return names.caseList(); }
QString rawValue(AppLanguage language) { return names.name(language); }
std::optional<AppLanguage> fromRawValue(const QString& raw) { return names.value(raw); }

QString title(AppLanguage language)
{
    return language == AppLanguage::korean ? QStringLiteral("한국어") : QStringLiteral("English");
}

QLocale locale(AppLanguage language)
{
    return QLocale(rawValue(language));
}

}  // namespace AppLanguages

LocalizedCopy::StringInterpolation::StringInterpolation(qsizetype literalCapacity, qsizetype interpolationCount)
{
    templateText.reserve(std::max<qsizetype>(literalCapacity, 0));
    values.reserve(std::max<qsizetype>(interpolationCount, 0));
}

void LocalizedCopy::StringInterpolation::appendLiteral(std::string_view piece)
{
    templateText += QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()));
}

void LocalizedCopy::StringInterpolation::appendInterpolation(const QString& value)
{
    templateText += QLatin1Char('{') + QString::number(values.size()) + QLatin1Char('}');
    values.append(value);
}

void LocalizedCopy::StringInterpolation::appendInterpolation(qint64 value)
{
    appendInterpolation(QString::number(value));
}

namespace {

std::mutex g_languageLock;
std::optional<AppLanguage> g_selected;  // guarded by g_languageLock

AppLanguage loadLocked()
{
    if (!g_selected) {
        const auto stored = standardDefaults().text(L10n::preferenceKey());
        g_selected = (stored && *stored == QLatin1String("ko")) ? AppLanguage::korean : AppLanguage::english;
    }
    return *g_selected;
}

// The inner text of a placeholder as an index: optional sign, ASCII digits, 64-bit range.
std::optional<qint64> placeholderIndex(QStringView inner)
{
    if (inner.isEmpty())
        return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(inner.size()));
    qsizetype i = 0;
    bool negative = false;
    if (inner[0] == QLatin1Char('+') || inner[0] == QLatin1Char('-')) {
        negative = inner[0] == QLatin1Char('-');
        i = 1;
    }
    if (i == inner.size())
        return std::nullopt;
    if (negative)
        ascii.push_back('-');
    for (; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    qint64 n = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), n);
    if (ec != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return n;
}

}  // namespace

const QString& L10n::preferenceKey()
{
    static const QString key = QStringLiteral("interfaceLanguage_v1");
    return key;
}

AppLanguage L10n::language()
{
    std::lock_guard lock(g_languageLock);
    return loadLocked();
}

void L10n::setLanguage(AppLanguage language)
{
    std::lock_guard lock(g_languageLock);
    g_selected = language;
}

void L10n::resetForTesting()
{
    std::lock_guard lock(g_languageLock);
    g_selected.reset();
}

QString L10n::fill(const QString& text, const QStringList& values)
{
    QString result;
    result.reserve(text.size());
    qsizetype cursor = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), cursor);
        if (open < 0) {
            result += QStringView(text).mid(cursor);
            break;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            result += QStringView(text).mid(cursor);
            break;
        }
        result += QStringView(text).mid(cursor, open - cursor);
        const QStringView inner = QStringView(text).mid(open + 1, close - open - 1);
        const auto n = placeholderIndex(inner);
        if (n && *n >= 0 && *n < values.size())
            result += values[static_cast<qsizetype>(*n)];
        else
            result += QStringView(text).mid(open, close - open + 1);
        cursor = close + 1;
    }
    return result;
}

QString L10n::render(const LocalizedCopy& copy, std::optional<AppLanguage> language)
{
    const AppLanguage lang = language ? *language : L10n::language();
    if (lang == AppLanguage::english) {
        const auto& catalog = EnglishCopy::catalog();
        const auto it = catalog.constFind(copy.templateText);
        if (it != catalog.constEnd())
            return fill(it.value(), copy.values);
    }
    return fill(copy.templateText, copy.values);
}

QString L10n::shortTime(const QDateTime& moment)
{
    const QLocale locale = AppLanguages::locale(language());
    return locale.toString(moment.toLocalTime().time(), QLocale::ShortFormat);
}

QString L(const LocalizedCopy& copy)
{
    return L10n::render(copy);
}

QString L(const char* literal)
{
    // Some plain texts are asked for on every tick, once per process (the safety reasons):
    // decoding and looking each up again would cost more than the rest of the tick's work.
    // A text is rendered once per language and shared; past the cap (far above the program's
    // own texts) the cache stops growing and texts are rendered each time.
    constexpr qsizetype cap = 4096;
    static std::mutex lock;
    static QHash<QByteArray, QString> rendered[2];
    const AppLanguage language = L10n::language();
    QHash<QByteArray, QString>& cache = rendered[language == AppLanguage::korean ? 1 : 0];
    const QByteArray key = QByteArray::fromRawData(literal, static_cast<qsizetype>(std::strlen(literal)));
    {
        std::lock_guard guard(lock);
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return it.value();
    }
    const QString text = L10n::render(LocalizedCopy(literal), language);
    std::lock_guard guard(lock);
    if (cache.size() < cap)
        cache.insert(QByteArray(key.constData(), key.size()), text);
    return text;
}

LocalizedCopy compactDurationCopy(double seconds)
{
    // Measured durations are small and finite; anything else still shows a sensible figure.
    constexpr double kLargest = 9.0e15;  // well inside the 64-bit range, exact in a double
    qint64 s = 0;
    if (std::isnan(seconds) || seconds < 0)
        s = 0;
    else if (seconds >= kLargest)
        s = static_cast<qint64>(kLargest);
    else
        s = static_cast<qint64>(std::trunc(seconds));

    if (s < 60)
        return Lc(s, "초");
    if (s < 3600)
        return Lc(s / 60, "분 ", s % 60, "초");
    return Lc(s / 3600, "시간 ", (s % 3600) / 60, "분");
}

QString compactDuration(double seconds)
{
    return L(compactDurationCopy(seconds));
}

}  // namespace pellwick
