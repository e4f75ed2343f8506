// The settings window's pages in sidebar order and their stored names, for the settings store,
// the window and the CPU panel's footer.
#include "core/settings_page.h"

#include "core/enum_names.h"
#include "core/localization.h"

namespace pellwick::SettingsPages {

namespace {
constexpr auto names = enumNames<SettingsPage>({"general", "companions", "growth", "dressup", "ignored", "rules"});
}  // namespace

const std::vector<SettingsPage>& allCases() { return names.caseList(); }
QString rawValue(SettingsPage page) { return names.name(page); }
std::optional<SettingsPage> fromRawValue(const QString& raw) { return names.value(raw); }

QString title(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return L("일반");
    case SettingsPage::companions:
        return L("캐릭터");
    case SettingsPage::growth:
        return L("성장");
    case SettingsPage::dressup:
        return L("꾸미기");
    case SettingsPage::ignored:
        return L("무시 목록");
    case SettingsPage::rules:
        return L("자동 종료 규칙");
    }
    return QString();
}

}  // namespace pellwick::SettingsPages
