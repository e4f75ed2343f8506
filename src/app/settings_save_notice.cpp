// The notification that the settings could not be saved, for the composition root.
#include "app/settings_save_notice.h"

#include "core/localization.h"
#include "core/outside_text.h"

namespace pellwick::SettingsSaveNotice {

QString title()
{
    return L("설정을 저장하지 못했습니다");
}

QString body(const JsonFileStore::SaveFailure& failure, const QString& filePath)
{
    switch (failure.problem) {
    case JsonFileStore::SaveProblem::tooLarge:
        return L("설정 파일이 16MiB를 넘게 되어 저장하지 않았습니다. 규칙이나 무시 목록을 줄이면 다시 저장합니다.");
    case JsonFileStore::SaveProblem::unreadableKept:
        return L("읽을 수 없는 설정 파일을 옮겨 둘 수 없어 기본 설정으로 실행하며, 바꾼 설정은 저장하지 않습니다: ",
                 OutsideText::shown(filePath));
    case JsonFileStore::SaveProblem::cannotWrite:
        break;
    }
    return L("설정 파일에 쓸 수 없습니다: ", OutsideText::shown(filePath), " (", OutsideText::shown(failure.detail),
             "). 쓸 수 있게 되면 다시 저장합니다.");
}

void tellThrough(JsonFileStore& store, Notifier& notifier)
{
    store.setSaveFailureHandler([&notifier, path = store.filePath()](const JsonFileStore::SaveFailure& failure) {
        notifier.post(QString::fromLatin1(key), title(), body(failure, path));
    });
}

void stopTelling(JsonFileStore& store)
{
    store.setSaveFailureHandler(nullptr);
}

}  // namespace pellwick::SettingsSaveNotice
