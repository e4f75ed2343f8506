// Rendering a catalogue text again in another language, for the CPU panel's safety reasons.
#include "cpu_panel/rendered_text.h"

#include "core/english_catalogue.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace pellwick::RenderedText {

namespace {

// One side (Korean or English) of a catalogue row that holds placeholders, as a pattern whose
// groups are the placeholders in the order they stand; `numbers` names each group's placeholder.
struct Pattern {
    QString key;  // the Korean template
    QRegularExpression expression;
    std::vector<int> numbers;
    qsizetype fixedLength = 0;  // the characters that are not placeholders
};

struct Catalogue {
    QHash<QString, QString> keyOfText;  // a row's Korean or English text without placeholders -> its key
    std::vector<Pattern> patterns;
};

const QRegularExpression& placeholder()
{
    static const QRegularExpression expression(QStringLiteral("\\{(\\d)\\}"));
    return expression;
}

void addSide(Catalogue& catalogue, const QString& key, const QString& text)
{
    Pattern pattern;
    pattern.key = key;
    QString source = QStringLiteral("^");
    qsizetype at = 0;
    for (auto it = placeholder().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString fixed = text.mid(at, match.capturedStart() - at);
        source += QRegularExpression::escape(fixed) + QStringLiteral("(.+?)");
        pattern.fixedLength += fixed.size();
        pattern.numbers.push_back(match.captured(1).toInt());
        at = match.capturedEnd();
    }
    if (pattern.numbers.empty()) {
        catalogue.keyOfText.insert(text, key);  // the first row with this text keeps it
        return;
    }
    const QString rest = text.mid(at);
    source += QRegularExpression::escape(rest) + QStringLiteral("$");
    pattern.fixedLength += rest.size();
    pattern.expression = QRegularExpression(source, QRegularExpression::DotMatchesEverythingOption);
    catalogue.patterns.push_back(std::move(pattern));
}

const Catalogue& catalogue()
{
    static const Catalogue built = [] {
        Catalogue c;
        for (const auto& [korean, english] : EnglishCopy::rows()) {
            const QString key = QString::fromUtf8(korean);
            addSide(c, key, key);
            addSide(c, key, QString::fromUtf8(english));
        }
        return c;
    }();
    return built;
}

QString render(const QString& shown, AppLanguage language, int depth)
{
    const Catalogue& c = catalogue();
    if (const auto it = c.keyOfText.constFind(shown); it != c.keyOfText.constEnd())
        return L10n::render(LocalizedCopy(it.value()), language);
    if (depth > 3 || shown.isEmpty())
        return shown;
    const Pattern* best = nullptr;
    QRegularExpressionMatch bestMatch;
    for (const Pattern& pattern : c.patterns) {
        if (best && pattern.fixedLength <= best->fixedLength)
            continue;
        QRegularExpressionMatch match = pattern.expression.match(shown);
        if (match.hasMatch()) {
            best = &pattern;
            bestMatch = std::move(match);
        }
    }
    if (!best)
        return shown;
    LocalizedCopy copy(best->key);
    for (size_t group = 0; group < best->numbers.size(); ++group) {
        const auto number = static_cast<qsizetype>(best->numbers[group]);
        if (copy.values.size() <= number)
            copy.values.resize(number + 1);
        copy.values[number] = render(bestMatch.captured(static_cast<int>(group) + 1), language, depth + 1);
    }
    return L10n::render(copy, language);
}

}  // namespace

QString inLanguage(const QString& shown, AppLanguage language)
{
    return render(shown, language, 0);
}

}  // namespace pellwick::RenderedText
