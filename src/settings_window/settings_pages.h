// Which widget each settings page is. The settings window asks here for the page it shows;
// each page is a widget that takes the settings store (and the stores it reads) and a parent.
#pragma once

#include "core/settings_page.h"
#include "settings_window/settings_window.h"

namespace pellwick {

SettingsPageFactory defaultSettingsPageFactory(SettingsPage page);

// A page not built yet: its title and a short line, so the window stays whole meanwhile.
QWidget* buildPlaceholderPage(AppSettings& settings, SettingsPage page, QWidget* parent);

}  // namespace pellwick
