// The desktop notification that tells the user the settings could not be saved, and why. The
// settings file sits below the notifier, so the composition root wires the two here: the file
// calls it once per spell of failed writes.
#pragma once

#include "platform/json_file_store.h"
#include "platform/notifier.h"

#include <QString>

namespace pellwick::SettingsSaveNotice {

// The notification's key: a later one replaces an earlier one still shown.
inline constexpr const char* key = "settings-not-saved";

// The notification's title and body in the interface language.
QString title();
QString body(const JsonFileStore::SaveFailure& failure, const QString& filePath);

// From now on `store` tells its failed writes through `notifier`, once per spell (a spell
// already under way at once). Call stopTelling() before the notifier goes.
void tellThrough(JsonFileStore& store, Notifier& notifier);
void stopTelling(JsonFileStore& store);

}  // namespace pellwick::SettingsSaveNotice
