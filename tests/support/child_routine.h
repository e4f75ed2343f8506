// Routines a test runs in a fresh copy of its own test program, for what needs a process
// of its own (signals, exits, an application object of its own).
#pragma once

#include <QProcess>
#include <QString>

#include <cstdio>
#include <functional>

namespace pellwick::testing {

// Registers `routine` under `name` at start-up; its result is the child's exit status.
struct ChildRoutine {
    ChildRoutine(const char* name, std::function<int(int argc, char** argv)> routine);
};

// Starts this test program running the routine `name` instead of its tests, with the
// extra environment `environment` ("NAME=value" entries).
void startChild(QProcess& process, const char* name, const QStringList& environment = {});

// The whole body of a test whose checks run in the routine `name` under Qt's xcb platform on a
// private X server of its own (no window manager): the test passes when the routine ends with
// status 0, and shows what the routine printed when it does not.
void runChildOnPrivateXServer(const char* name);

// The checks of a child routine, which has no test framework of its own: each failed check
// is printed on the error output, and the routine's status is 1 once any failed.
class ChildChecks {
public:
    void operator()(bool ok, const char* what)
    {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures_;
        }
    }
    int status() const { return failures_ == 0 ? 0 : 1; }

private:
    int failures_ = 0;
};

// In main(): runs the routine the environment asks for, if any; true with its status then.
bool runChildRoutineIfAsked(int argc, char** argv, int& status);

}  // namespace pellwick::testing
