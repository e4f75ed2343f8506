// Keeps a test's change of the interface language to that test: the language in force
// when the guard was made comes back when it goes, whatever the test did in between. Also
// the catalogue's Korean keys, which language tests match shown texts against.
#pragma once

#include "core/english_catalogue.h"
#include "core/localization.h"

#include <QStringList>

#include <optional>

namespace pellwick::testing {

class LanguageGuard {
public:
    explicit LanguageGuard(std::optional<AppLanguage> use = std::nullopt) : saved_(L10n::language())
    {
        if (use)
            L10n::setLanguage(*use);
    }
    ~LanguageGuard() { L10n::setLanguage(saved_); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    AppLanguage saved_;
};

// Every Korean text of the English catalogue, in the catalogue's order.
inline QStringList catalogueKeys()
{
    QStringList keys;
    for (const auto& [ko, en] : EnglishCopy::rows())
        keys << QString::fromUtf8(ko);
    return keys;
}

}  // namespace pellwick::testing
