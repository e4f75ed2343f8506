// A clean end when the X server goes away under the running program, installed by main.cpp.
#include "platform/display_loss.h"

#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace pellwick {

namespace {

std::function<void()>& beforeExitHook()
{
    static std::function<void()> hook;
    return hook;
}

QtMessageHandler g_previous = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && isDisplayLossMessage(message)) {
        std::fputs(displayLossLine(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        if (const auto& hook = beforeExitHook())
            hook();
        std::fflush(nullptr);
        ::_exit(0);
    }
    if (g_previous)
        g_previous(type, context, message);
}

}  // namespace

bool isDisplayLossMessage(const QString& message)
{
    // Qt's xcb platform: "The X11 connection broke (error N). Did the X11 server die?" and,
    // through Xlib's I/O error handler, "The X11 connection broke: I/O error (code N)".
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

const char* displayLossLine()
{
    return "pellwick: the X display went away; Pellwick ended with everything saved";
}

void installDisplayLossHandler(std::function<void()> beforeExit)
{
    beforeExitHook() = std::move(beforeExit);
    QtMessageHandler previous = qInstallMessageHandler(handleMessage);
    if (previous != handleMessage)
        g_previous = previous;
}

}  // namespace pellwick
