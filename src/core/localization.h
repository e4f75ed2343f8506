// User-facing text: Korean literals captured as templates with numbered placeholders,
// rendered in the interface language (Korean as written, English from the catalogue).
//
// Writing a text:
//   L("평온")                          a plain literal
//   L(minutes, "분 ", seconds, "초")   pieces and values in order: template "{0}분 {1}초"
//   Lc(...)                            the same, kept as a LocalizedCopy to render later
// String literals (char arrays) are pieces of the template; integers and QStrings are values.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pellwick {

class KeyValueStore;

enum class AppLanguage { english, korean };

namespace AppLanguages {
QString rawValue(AppLanguage language);   // "en", "ko"; also the language's id
QString title(AppLanguage language);      // "English", "한국어"; never translated
QLocale locale(AppLanguage language);
std::optional<AppLanguage> fromRawValue(const QString& raw);  // exactly "en" or "ko"
const std::vector<AppLanguage>& allCases();                   // english, korean
}  // namespace AppLanguages

struct LocalizedCopy {
    QString templateText;
    QStringList values;

    LocalizedCopy() = default;
    // A plain literal: the template is the text as written, braces included.
    LocalizedCopy(const char* literal) : templateText(QString::fromUtf8(literal)) {}  // NOLINT(google-explicit-constructor)
    explicit LocalizedCopy(const QString& literal) : templateText(literal) {}

    // Builds a template piece by piece; each value becomes the next numbered placeholder.
    class StringInterpolation {
    public:
        StringInterpolation(qsizetype literalCapacity = 0, qsizetype interpolationCount = 0);
        void appendLiteral(std::string_view piece);
        void appendInterpolation(const QString& value);
        void appendInterpolation(qint64 value);

        QString templateText;
        QStringList values;
    };
    explicit LocalizedCopy(StringInterpolation&& built)
        : templateText(std::move(built.templateText)), values(std::move(built.values)) {}

    bool operator==(const LocalizedCopy&) const = default;
};

namespace detail {
template <typename T>
concept CopyValueInteger = std::integral<std::remove_cvref_t<T>> && !std::same_as<std::remove_cvref_t<T>, bool> &&
                           !std::same_as<std::remove_cvref_t<T>, char>;

inline void appendPart(LocalizedCopy::StringInterpolation& b, const char* piece) { b.appendLiteral(piece); }
inline void appendPart(LocalizedCopy::StringInterpolation& b, const QString& value) { b.appendInterpolation(value); }
inline void appendPart(LocalizedCopy::StringInterpolation& b, const std::string& value)
{
    b.appendInterpolation(QString::fromStdString(value));
}
template <CopyValueInteger T>
void appendPart(LocalizedCopy::StringInterpolation& b, T value)
{
    if constexpr (std::is_unsigned_v<std::remove_cvref_t<T>>) {
        // Unsigned values beyond the signed range keep their exact decimal text.
        b.appendInterpolation(QString::number(static_cast<unsigned long long>(value)));
    } else {
        b.appendInterpolation(static_cast<qint64>(value));
    }
}
}  // namespace detail

// Builds a copy from alternating pieces (string literals) and values (integers, QStrings).
template <typename... Parts>
LocalizedCopy Lc(const Parts&... parts)
{
    LocalizedCopy::StringInterpolation builder(0, static_cast<qsizetype>(sizeof...(Parts)));
    (detail::appendPart(builder, parts), ...);
    return LocalizedCopy(std::move(builder));
}

class L10n {
public:
    static const QString& preferenceKey();  // "interfaceLanguage_v1"

    // The interface language; loaded once from the standard defaults on first use.
    static AppLanguage language();
    static void setLanguage(AppLanguage language);

    static QString render(const LocalizedCopy& copy, std::optional<AppLanguage> language = std::nullopt);
    // Fills placeholders of an already chosen text; exposed for the catalogue's checks.
    static QString fill(const QString& text, const QStringList& values);

    // The clock time of a moment in the interface language's short style, in the local time zone.
    static QString shortTime(const QDateTime& moment);

    // Tests only: forget the loaded language so that the next use loads it again.
    static void resetForTesting();
};

QString L(const LocalizedCopy& copy);
// A plain literal; the same text as L(LocalizedCopy(literal)), rendered once per language.
QString L(const char* literal);
template <typename... Parts>
    requires(sizeof...(Parts) > 1)
QString L(const Parts&... parts)
{
    return L(Lc(parts...));
}

// A duration in seconds as "{0}초", "{0}분 {1}초" or "{0}시간 {1}분" (negative counts as 0).
QString compactDuration(double seconds);
LocalizedCopy compactDurationCopy(double seconds);

}  // namespace pellwick
