#include "core/english_catalogue.h"

namespace pellwick {

const std::vector<std::pair<const char*, const char*>>& EnglishCopy::rows()
{
    static const std::vector<std::pair<const char*, const char*>> table = {
        {"{0}초", "{0}s"},
        {"{0}분 {1}초", "{0}m {1}s"},
        {"{0}시간 {1}분", "{0}h {1}m"},
        {"Lv. {0}에 '{1}' 달성", "'{1}' at Lv. {0}"},
    };
    return table;
}

const QHash<QString, QString>& EnglishCopy::catalog()
{
    static const QHash<QString, QString> dictionary = [] {
        QHash<QString, QString> d;
        d.reserve(static_cast<qsizetype>(rows().size()));
        for (const auto& [ko, en] : rows())
            d.insert(QString::fromUtf8(ko), QString::fromUtf8(en));
        return d;
    }();
    return dictionary;
}

}  // namespace pellwick
