// The settings window's pages in sidebar order and their stored names, for the settings store,
// the window and the CPU panel's footer.
#include "core/settings_page.h"

#include "core/localization.h"

namespace pellwick::SettingsPages {

const std::vector<SettingsPage>& allCases()
{
    static const std::vector<SettingsPage> cases{SettingsPage::general, SettingsPage::companions,
                                                 SettingsPage::growth,  SettingsPage::dressup,
                                                 SettingsPage::ignored, SettingsPage::rules};
    return cases;
}

QString rawValue(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return QStringLiteral("general");
    case SettingsPage::companions:
        return QStringLiteral("companions");
    case SettingsPage::growth:
        return QStringLiteral("growth");
    case SettingsPage::dressup:
        return QStringLiteral("dressup");
    case SettingsPage::ignored:
        return QStringLiteral("ignored");
    case SettingsPage::rules:
        return QStringLiteral("rules");
    }
    return QStringLiteral("general");
}

std::optional<SettingsPage> fromRawValue(const QString& raw)
{
    for (const SettingsPage p : allCases()) {
        if (rawValue(p) == raw)
            return p;
    }
    return std::nullopt;
}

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

QString icon(SettingsPage page)
{
    switch (page) {
    case SettingsPage::general:
        return QStringLiteral("slider.horizontal.3");
    case SettingsPage::companions:
        return QStringLiteral("person.crop.square");
    case SettingsPage::growth:
        return QStringLiteral("star.leadinghalf.filled");
    case SettingsPage::dressup:
        return QStringLiteral("tshirt");
    case SettingsPage::ignored:
        return QStringLiteral("eye.slash");
    case SettingsPage::rules:
        return QStringLiteral("bolt.shield");
    }
    return QString();
}

}  // namespace pellwick::SettingsPages
