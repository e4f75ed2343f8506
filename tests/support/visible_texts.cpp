#include "visible_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QWidget>

namespace pellwick::testing {

namespace {

void add(std::vector<ShownText>& out, const QWidget* w, const char* which, const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    out.push_back({text, QStringLiteral("%1 '%2' %3")
                             .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                  QString::fromLatin1(which))});
}

void collect(const QWidget* w, bool includeHidden, std::vector<ShownText>& out)
{
    if (!includeHidden && !w->isVisible() && !w->isWindow())
        return;
    if (w->isWindow())
        add(out, w, "window title", w->windowTitle());
    const QVariant text = w->property("text");
    if (text.isValid() && text.canConvert<QString>())
        add(out, w, "text", text.toString());
    // A tool tip may be rich text (outside text escaped inside it): what shows is its plain text.
    const QString tip = w->toolTip();
    add(out, w, "tool tip", Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip);
    add(out, w, "accessible name", w->accessibleName());
    add(out, w, "accessible description", w->accessibleDescription());
    if (const auto* field = qobject_cast<const QLineEdit*>(w))
        add(out, w, "placeholder", field->placeholderText());
    if (const auto* picker = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < picker->count(); ++i)
            add(out, w, "picker entry", picker->itemText(i));
    }
    for (const QObject* child : w->children()) {
        if (const auto* cw = qobject_cast<const QWidget*>(child))
            collect(cw, includeHidden, out);
    }
}

QRegularExpression keyPattern(const QString& key)
{
    static const QRegularExpression placeholder(QStringLiteral("\\\\\\{\\d+\\\\\\}"));
    QString pattern = QRegularExpression::escape(key);
    pattern.replace(placeholder, QStringLiteral("(?:.+)"));
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

}  // namespace

std::vector<ShownText> shownTexts(const QWidget* root, bool includeHidden)
{
    std::vector<ShownText> out;
    if (root)
        collect(root, includeHidden, out);
    return out;
}

bool containsHangul(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F))
            return true;
    }
    return false;
}

std::vector<ShownText> hangulTexts(const QWidget* root, const QStringList& allowed, bool includeHidden)
{
    std::vector<ShownText> out;
    for (ShownText& t : shownTexts(root, includeHidden)) {
        if (containsHangul(t.text) && !allowed.contains(t.text))
            out.push_back(std::move(t));
    }
    return out;
}

namespace {

class CatalogueMatcher {
public:
    explicit CatalogueMatcher(const QStringList& keys) : keys_(keys)
    {
        patterns_.reserve(static_cast<size_t>(keys.size()));
        for (const QString& key : keys)
            patterns_.push_back(keyPattern(key));
    }

    bool matches(const QString& text) const
    {
        if (knownPiece(text))
            return true;
        // A text joined from pieces by " · " (an accessible name made of several labels).
        for (const QString& piece : text.split(QStringLiteral(" · "))) {
            if (!knownPiece(piece))
                return false;
        }
        return true;
    }

private:
    bool knownPiece(const QString& piece) const
    {
        if (!containsHangul(piece) || keys_.contains(piece))
            return true;
        for (size_t i = 0; i < patterns_.size(); ++i) {
            if (patterns_[i].match(piece).hasMatch())
                return true;
            // A key that ends in a blank is the lead of a text followed by a value.
            const QString& key = keys_[static_cast<qsizetype>(i)];
            if (key.endsWith(QLatin1Char(' ')) && piece.startsWith(key))
                return true;
        }
        return false;
    }

    const QStringList& keys_;
    std::vector<QRegularExpression> patterns_;
};

}  // namespace

bool isCatalogueText(const QString& text, const QStringList& catalogueKeys)
{
    return CatalogueMatcher(catalogueKeys).matches(text);
}

std::vector<ShownText> koreanTextsOutsideCatalogue(const QWidget* root, const QStringList& catalogueKeys,
                                                   const QStringList& allowed, bool includeHidden)
{
    const CatalogueMatcher matcher(catalogueKeys);
    std::vector<ShownText> out;
    for (ShownText& t : hangulTexts(root, allowed, includeHidden)) {
        if (!matcher.matches(t.text))
            out.push_back(std::move(t));
    }
    return out;
}

QString describe(const std::vector<ShownText>& texts)
{
    QString s;
    for (const ShownText& t : texts)
        s += t.where + QStringLiteral(": \"") + t.text + QStringLiteral("\"\n");
    return s;
}

}  // namespace pellwick::testing
