// Desktop facts set by hand.
#pragma once

#include "platform/desktop_env.h"

namespace pellwick::testing {

class FakeDesktopEnv : public DesktopEnv {
public:
    bool reduceMotion() const override { return reduceMotion_; }
    bool lowPower() const override { return lowPower_; }
    bool compositorPresent() const override { return compositor_; }
    std::vector<ScreenWindow> onScreenWindows() const override
    {
        ++windowListReads_;
        return windows_;
    }

    // Setting a changed value tells the change handler, as the real one does.
    void setReduceMotion(bool on)
    {
        if (reduceMotion_ != on) {
            reduceMotion_ = on;
            notifyChanged();
        }
    }
    void setLowPower(bool on)
    {
        if (lowPower_ != on) {
            lowPower_ = on;
            notifyChanged();
        }
    }
    void setCompositorPresent(bool on) { compositor_ = on; }
    void setWindows(std::vector<ScreenWindow> windows) { windows_ = std::move(windows); }
    // How often the window list was asked for (it is the costly question).
    int windowListReads() const { return windowListReads_; }

private:
    bool reduceMotion_ = false;
    bool lowPower_ = false;
    bool compositor_ = true;
    std::vector<ScreenWindow> windows_;
    mutable int windowListReads_ = 0;
};

}  // namespace pellwick::testing
