// Runs an operation on a store's state and tells observers once afterwards, only when the
// state came out different.
#pragma once

#include <type_traits>
#include <utility>

namespace pellwick {

template <typename State, typename Operation, typename Changed>
auto publishingChanges(const State& state, Operation&& operation, Changed&& changed)
{
    const State before = state;
    auto notify = [&] {
        if (state != before)
            changed();
    };
    if constexpr (std::is_void_v<decltype(operation())>) {
        operation();
        notify();
    } else {
        auto result = operation();
        notify();
        return result;
    }
}

}  // namespace pellwick
