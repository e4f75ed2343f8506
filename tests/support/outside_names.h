// Names a program picks for itself (or a user types for a rule) that a careless view would
// take for markup, a second line or reversed text, each with how it must read on screen:
// markup as written, every control character as U+FFFD.
#pragma once

#include <QString>

#include <vector>

namespace pellwick::testing {

struct OutsideName {
    QString name;
    QString shown;
};

inline std::vector<OutsideName> outsideNames()
{
    const QString replacement(QChar(QChar::ReplacementCharacter));
    return {
        {"<b>x</b>&y", "<b>x</b>&y"},
        {"<img src=/etc/passwd>", "<img src=/etc/passwd>"},
        {"<b>x</b>&amp;", "<b>x</b>&amp;"},
        {"a&amp;\"b'", "a&amp;\"b'"},
        {"two\nPID 1", "two" + replacement + "PID 1"},
        {"x\n<i>y", "x" + replacement + "<i>y"},
        {"cod\u202Eexe.doc", "cod" + replacement + "exe.doc"},
    };
}

}  // namespace pellwick::testing
