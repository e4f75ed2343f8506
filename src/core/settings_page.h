// The pages of the settings window, in sidebar order. The settings store keeps the one shown.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pellwick {

enum class SettingsPage { general, companions, growth, dressup, ignored, rules };

namespace SettingsPages {
const std::vector<SettingsPage>& allCases();
QString rawValue(SettingsPage page);  // also the id
inline QString id(SettingsPage page) { return rawValue(page); }
std::optional<SettingsPage> fromRawValue(const QString& raw);
QString title(SettingsPage page);  // rendered in the interface language each time
}  // namespace SettingsPages

}  // namespace pellwick
