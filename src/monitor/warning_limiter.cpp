#include "monitor/warning_limiter.h"

namespace pellwick {

namespace {
// A time that lies ahead of `now` (the clock was set back) or is not a number has passed.
bool within(double then, double now, double span)
{
    const double elapsed = now - then;
    return elapsed >= 0 && elapsed < span;
}
}  // namespace

WarningLimiter::Verdict WarningLimiter::ask(const QString& identity, double now)
{
    while (!shown_.empty() && !within(shown_.front(), now, window))
        shown_.pop_front();
    if (const auto it = lastShown_.constFind(identity); it != lastShown_.constEnd() && within(*it, now, identitySpacing))
        return Verdict::sameProgramShown;
    if (shown_.size() >= static_cast<size_t>(mostPerWindow))
        return Verdict::tooMany;
    // Forget programs whose spacing has passed, so the table stays as small as the warnings.
    lastShown_.removeIf([&](const auto& entry) { return !within(entry.value(), now, identitySpacing); });
    lastShown_.insert(identity, now);
    shown_.push_back(now);
    return Verdict::show;
}

}  // namespace pellwick
