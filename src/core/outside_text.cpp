// Outside text (process names, paths) made safe to show as it is, for the CPU panel, the
// notifications, the control style and the settings pages.
#include "core/outside_text.h"

#include <QTextDocument>

namespace pellwick::OutsideText {

namespace {

bool hidden(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f)  // C0, DEL, C1 (line breaks among them)
           || c == 0x2028 || c == 0x2029         // line and paragraph separators
           || (c >= 0x202a && c <= 0x202e)       // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069);      // isolates
}

}  // namespace

QString shown(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c == u'\t')
            c = u' ';
        else if (hidden(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString toolTip(const QString& text)
{
    const QString line = shown(text);
    return Qt::mightBeRichText(line) ? Qt::convertFromPlainText(line, Qt::WhiteSpaceNormal) : line;
}

}  // namespace pellwick::OutsideText
