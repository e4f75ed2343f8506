// An in-memory defaults store that counts its writes per key, so that a test can tell
// whether (and how often) a store was rewritten.
#pragma once

#include "platform/key_value_store.h"

#include <map>

namespace pellwick::testing {

class CountingStore : public MemoryKeyValueStore {
public:
    void setValue(const QString& key, const QVariant& value) override
    {
        ++writes[key];
        MemoryKeyValueStore::setValue(key, value);
    }
    std::map<QString, int> writes;
};

}  // namespace pellwick::testing
