// Queued notifications need an application object; the suites share one.
#pragma once

#include <QCoreApplication>

namespace pellwick::testing {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tests_growth";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Delivers everything queued so far.
inline void deliverQueued()
{
    ensureApplication();
    QCoreApplication::processEvents();
}

}  // namespace pellwick::testing
