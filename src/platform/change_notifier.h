// The change callback of a port whose answers can change on their own (the desktop's
// settings, the active window): its one observer sets a handler, the implementation calls
// notifyChanged() on the main thread when what it reports may have changed.
#pragma once

#include <functional>
#include <utility>

namespace pellwick {

class ChangeNotifier {
public:
    // Replaces the handler; an empty one stops the calls.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

protected:
    ~ChangeNotifier() = default;

    void notifyChanged()
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

}  // namespace pellwick
