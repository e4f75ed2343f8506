// Routines a test runs in a fresh copy of its own test program, for what needs a process
// of its own (signals, exits, an application object of its own).
#pragma once

#include <QProcess>
#include <QString>

#include <functional>

namespace pellwick::testing {

// Registers `routine` under `name` at start-up; its result is the child's exit status.
struct ChildRoutine {
    ChildRoutine(const char* name, std::function<int(int argc, char** argv)> routine);
};

// Starts this test program running the routine `name` instead of its tests, with the
// extra environment `environment` ("NAME=value" entries).
void startChild(QProcess& process, const char* name, const QStringList& environment = {});

// In main(): runs the routine the environment asks for, if any; true with its status then.
bool runChildRoutineIfAsked(int argc, char** argv, int& status);

}  // namespace pellwick::testing
