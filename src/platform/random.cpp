// Uniform rolls in [0, 1), for every rule that draws chance (gifts, chatter, walks).
#include "platform/random.h"

#include <QRandomGenerator>

#include <cmath>

namespace pellwick {

double clampedRoll(double roll)
{
    if (!(roll >= 0.0))  // NaN and negatives
        return 0.0;
    if (roll >= 1.0)
        return std::nextafter(1.0, 0.0);
    return roll;
}

int Random::uniformInt(int lower, int upper)
{
    if (upper <= lower)
        return lower;
    const double span = static_cast<double>(upper) - static_cast<double>(lower) + 1.0;
    const double offset = std::floor(clampedRoll(roll()) * span);
    return lower + static_cast<int>(std::min(offset, span - 1.0));
}

double SystemRandom::roll()
{
    return QRandomGenerator::global()->generateDouble();
}

SystemRandom& SystemRandom::shared()
{
    static SystemRandom random;
    return random;
}

}  // namespace pellwick
