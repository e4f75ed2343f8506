// Which widget each settings page is, for the settings window.
#include "settings_window/settings_pages.h"

#include "art/character_artwork_store.h"
#include "core/update_service.h"
#include "settings_window/companion_page_stores.h"
#include "settings_window/companions_page.h"
#include "settings_window/dressup_page.h"
#include "settings_window/general_page.h"
#include "settings_window/growth_page.h"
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
    case SettingsPage::companions:
        return [](AppSettings& settings, QWidget* parent) {
            return new CharacterSettingsView(settings, CharacterArtworkStore::shared(), parent);
        };
    case SettingsPage::growth:
        return [](AppSettings& settings, QWidget* parent) {
            return new GrowthSettingsView(settings, CompanionPageStores::shared(), parent);
        };
    case SettingsPage::dressup:
        return [](AppSettings& settings, QWidget* parent) {
            return new DressupSettingsView(settings, CompanionPageStores::shared(), true, parent);
        };
    }
    return [page](AppSettings& settings, QWidget* parent) { return buildPlaceholderPage(settings, page, parent); };
}

}  // namespace pellwick
