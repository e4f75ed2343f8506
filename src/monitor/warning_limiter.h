// How often the long-use warning may be shown: once a minute per program, and no more than
// a few a minute in all, so that no setting and no crowd of busy processes can pile
// notifications up on the desktop.
#pragma once

#include <QHash>
#include <QString>

#include <deque>

namespace pellwick {

class WarningLimiter {
public:
    static constexpr double identitySpacing = 60;  // seconds between two warnings about one program
    static constexpr int mostPerWindow = 3;        // warnings in all within one window
    static constexpr double window = 60;           // seconds

    enum class Verdict {
        show,              // show it now; it is counted
        sameProgramShown,  // this program was warned about a moment ago: this one is not needed
        tooMany,           // too many warnings lately: ask again later
    };
    // Whether a warning about the program `identity` may be shown at `now` (seconds).
    Verdict ask(const QString& identity, double now);

private:
    QHash<QString, double> lastShown_;
    std::deque<double> shown_;
};

}  // namespace pellwick
