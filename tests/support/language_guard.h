// Keeps a test's change of the interface language to that test: the language in force
// when the guard was made comes back when it goes, whatever the test did in between.
#pragma once

#include "core/localization.h"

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

}  // namespace pellwick::testing
