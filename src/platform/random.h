// Uniform rolls in [0, 1) for every rule that draws chance.
#pragma once

namespace pellwick {

class Random {
public:
    virtual ~Random() = default;
    virtual double roll() = 0;

    // A roll in [lower, upper] for integers, from one roll.
    int uniformInt(int lower, int upper);
};

class SystemRandom : public Random {
public:
    double roll() override;
    static SystemRandom& shared();
};

// A roll clamped into [0, 1) so that it can index safely whatever it came from.
double clampedRoll(double roll);

}  // namespace pellwick
