// The names of an enumeration's cases, declared once in one table: the cases in order, the
// name of each and the case a name stands for. Behind the allCases() / rawValue() /
// fromRawValue() of every enumeration whose names are stored or go into resource names:
//
//     enum class Fruit { apple, pear };
//     constexpr auto names = enumNames<Fruit>({"apple", "pear"});
//     QString rawValue(Fruit fruit) { return names.name(fruit); }
//
// The names follow the cases in the order they are declared, and the cases take the values
// 0, 1, 2, ... (none is given a value of its own): a case added or moved in the enumeration
// has its name added or moved at the same place in the table.
// One table an enumeration, a constexpr variable: it is built while compiling, so it is there
// before any code runs, and the strings and the list it hands out are made once, on first use,
// safely from any thread.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace pellwick {

template <typename E, std::size_t N>
class EnumNames {
public:
    // `names`: ASCII, one a case in declaration order.
    constexpr explicit EnumNames(const char* const (&names)[N])
    {
        for (std::size_t i = 0; i < N; ++i) {
            cases_[i] = static_cast<E>(i);
            names_[i] = names[i];
        }
    }

    // The cases in declaration order.
    constexpr const std::array<E, N>& cases() const { return cases_; }
    const std::vector<E>& caseList() const
    {
        static const std::vector<E> list(cases_.begin(), cases_.end());
        return list;
    }

    // The name of `value`; the first case's name for a value that is none of the cases.
    QString name(E value) const
    {
        static const std::array<QString, N> strings = [this] {
            std::array<QString, N> out;
            for (std::size_t i = 0; i < N; ++i)
                out[i] = QString::fromLatin1(names_[i]);
            return out;
        }();
        const auto index = static_cast<std::size_t>(value);
        return index < N ? strings[index] : strings[0];
    }

    // The case whose name is exactly `name` (case-sensitive); nothing otherwise.
    std::optional<E> value(QStringView name) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (name == QLatin1String(names_[i]))
                return cases_[i];
        return std::nullopt;
    }

private:
    std::array<E, N> cases_{};
    std::array<const char*, N> names_{};
};

// enumNames<Fruit>({"apple", "pear"}): the table's size is counted for you.
template <typename E, std::size_t N>
constexpr EnumNames<E, N> enumNames(const char* const (&names)[N])
{
    return EnumNames<E, N>(names);
}

}  // namespace pellwick
