#include "core/english_catalogue.h"

namespace pellwick {

const std::vector<std::pair<const char*, const char*>>& EnglishCopy::rows()
{
    static const std::vector<std::pair<const char*, const char*>> table = {
        {"{0}초", "{0}s"},
        {"{0}분 {1}초", "{0}m {1}s"},
        {"{0}시간 {1}분", "{0}h {1}m"},
        {"Lv. {0}에 '{1}' 달성", "'{1}' at Lv. {0}"},
        // Texts of this desktop's own.
        {"사용 중인 앱을 확인할 수 없어 자동 종료하지 않습니다.", "Can't tell which app is in use, so nothing is closed automatically."},
        {"프로세스 목록 명령이 응답하지 않아 중단했습니다.", "The process list command did not answer and was stopped."},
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
