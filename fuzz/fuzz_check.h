// What every fuzz target shares: a property check that stops the run with a message, and
// a scratch folder private to this fuzzing process.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// A broken property is a finding like a crash: libFuzzer keeps the input that caused it.
#define FUZZ_CHECK(condition, what)                                                                  \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "property broken: %s (%s) at %s:%d\n", what, #condition, __FILE__, \
                         __LINE__);                                                                  \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

namespace pellwick::fuzz {

// One scratch folder for the life of the fuzzing process, removed at exit.
inline const QString& scratchFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/pellwick-fuzz-XXXXXX"));
    static const QString path = folder.path();
    return path;
}

}  // namespace pellwick::fuzz
