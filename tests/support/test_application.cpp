#include "test_application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace pellwick::testing {

namespace {
ApplicationKind g_kind = ApplicationKind::core;
}

QCoreApplication& ensureApplication(ApplicationKind kind)
{
    static int argc = 1;
    static char name[] = "pellwick-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        g_kind = kind;
        switch (kind) {
        case ApplicationKind::core:
            new QCoreApplication(argc, argv);
            break;
        case ApplicationKind::gui:
            new QGuiApplication(argc, argv);
            break;
        case ApplicationKind::widgets:
            new QApplication(argc, argv);
            break;
        }
    } else if (static_cast<int>(kind) > static_cast<int>(g_kind)) {
        ADD_FAILURE() << "the test program's application object cannot serve this kind of test";
    }
    return *QCoreApplication::instance();
}

void deliverQueued()
{
    ensureApplication();
    QCoreApplication::processEvents();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    ensureApplication();
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

}  // namespace pellwick::testing
