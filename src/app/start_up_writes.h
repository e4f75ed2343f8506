// The start-up's writes of the settings file, gathered into one: every store writes back what
// it loaded (defaults for what was missing) as it is built, and the monitor's first tick fills
// in the companion's first day through its hand-off to her stores. Held from before the first
// store is built until that hand-off is done; for main.cpp.
#pragma once

#include "platform/json_file_store.h"

#include <QObject>

#include <optional>

namespace pellwick {

class MonitorEngine;

class StartUpWrites : public QObject {
    Q_OBJECT
public:
    // Holds the file's writes from now on.
    explicit StartUpWrites(JsonFileStore& defaults, QObject* parent = nullptr);

    // Lets them go, in one write, once the monitor's first tick has handed over to the
    // companion's stores, or once it failed; a paused or slow monitor holds them no longer
    // than `longestMilliseconds`.
    void releaseAfterFirstTick(MonitorEngine& monitor, int longestMilliseconds = 5000);
    void release() { batch_.reset(); }
    bool holding() const { return batch_.has_value(); }

private:
    std::optional<JsonFileStore::WriteBatch> batch_;
};

}  // namespace pellwick
