// Which local process owns the window the user is working in.
#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace pellwick {

class ForegroundSource {
public:
    virtual ~ForegroundSource() = default;
    // False where the desktop gives no way to know the active window (Wayland without X).
    virtual bool isAvailable() const = 0;
    // The pid owning the active window, when it runs on this machine.
    virtual std::optional<qint32> activeProcess() const = 0;
    // Called on the main thread after the active process may have changed.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

protected:
    void notifyChanged()
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

}  // namespace pellwick
