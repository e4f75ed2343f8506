#include "settings_window/settings_pages.h"

#include "core/update_service.h"
#include "settings_window/general_page.h"
#include "settings_window/ignore_page.h"
#include "settings_window/rules_page.h"

namespace pellwick {

QWidget* buildPlaceholderPage(AppSettings&, SettingsPage page, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(SettingsPages::rawValue(page) + QStringLiteral("-page-placeholder"));
    return w;
}

SettingsPageFactory defaultSettingsPageFactory(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return [](AppSettings& settings, QWidget* parent) {
            return new GeneralSettingsPage(settings, UpdateService::shared(), PetWalkSettingsControl::defaultWalkNow(),
                                           parent);
        };
    case SettingsPage::ignored:
        return [](AppSettings& settings, QWidget* parent) { return new IgnoreSettingsPage(settings, parent); };
    case SettingsPage::rules:
        return [](AppSettings& settings, QWidget* parent) { return new RulesSettingsPage(settings, parent); };
    // The companion pages.
    case SettingsPage::companions:
    case SettingsPage::growth:
    case SettingsPage::dressup:
        break;
    }
    return [page](AppSettings& settings, QWidget* parent) { return buildPlaceholderPage(settings, page, parent); };
}

}  // namespace pellwick
