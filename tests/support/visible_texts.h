// A walk over every widget under a window that collects the texts a user sees or a screen
// reader hears: label and button titles, field texts and placeholders, every entry of a
// pop-up picker, tool tips, accessible names and window titles. Tests use it to check that a
// window shows no Korean text in English, or only catalogue texts in Korean.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace pellwick::testing {

struct ShownText {
    QString text;
    QString where;  // the widget's class and object name, and which of its texts it is
};

// Every non-empty text under `root` (root included). Hidden widgets are skipped unless
// `includeHidden`; a hidden page of a stack still holds texts a user can reach.
std::vector<ShownText> shownTexts(const QWidget* root, bool includeHidden = false);

bool containsHangul(const QString& text);

// The texts that hold Hangul, except those equal to one of `allowed` (texts that are the same
// in both languages, such as the language picker's "한국어").
std::vector<ShownText> hangulTexts(const QWidget* root, const QStringList& allowed = {QStringLiteral("한국어")},
                                   bool includeHidden = false);

// The texts with Hangul that are not a rendering of one of `catalogueKeys`: a key matches a
// text when the text equals it with each {n} placeholder standing for any non-empty text; a
// key ending in a blank also matches a text it begins; a text joined from pieces by " · "
// matches when each piece with Hangul does.
// Texts in `allowed` and texts that come from the test's own data are left out by the caller.
std::vector<ShownText> koreanTextsOutsideCatalogue(const QWidget* root, const QStringList& catalogueKeys,
                                                   const QStringList& allowed = {QStringLiteral("한국어")},
                                                   bool includeHidden = false);

// Whether a text is a rendering of the catalogue's keys by the rules above.
bool isCatalogueText(const QString& text, const QStringList& catalogueKeys);

// One line per text, for a failure message.
QString describe(const std::vector<ShownText>& texts);

}  // namespace pellwick::testing
