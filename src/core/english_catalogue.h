// The English interface: every Korean template paired with its English text.
#pragma once

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace pellwick {

struct EnglishCopy {
    // Korean template -> English text; built once, safe under concurrent first use.
    static const QHash<QString, QString>& catalog();
    // The rows as written, in order (for checks over the whole table).
    static const std::vector<std::pair<const char*, const char*>>& rows();
};

}  // namespace pellwick
