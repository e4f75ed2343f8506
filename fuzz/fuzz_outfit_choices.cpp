// The stored outfit choices, read from the settings file: a value that cannot be read is
// kept aside before anything replaces it, the outfit worn is always one that may be worn, and
// a choice that is taken is the one worn afterwards.
#include "art/pet_outfit_store.h"
#include "platform/json_file_store.h"
#include "platform/key_value_store.h"

#include "fuzz_check.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

using namespace pellwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_outfit_choices";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    if (size < 2)
        return 0;

    const int level = 1 + data[0] % 60;  // a companion's level starts at 1
    const uint8_t giftMask = data[1];
    const auto decoded = JsonFileStore::decode(QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)));
    if (!decoded)
        return 0;
    MemoryKeyValueStore store;
    for (const auto& [key, value] : *decoded)
        store.setValue(key, value);
    const QVariant stored = store.value(PetOutfitStore::storageKey());

    const auto gifted = [giftMask](PetOutfit outfit) {
        const auto& all = PetOutfits::allCases();
        const auto index = std::find(all.begin(), all.end(), outfit) - all.begin();
        return (giftMask >> (index % 8)) & 1;
    };
    PetOutfitStore outfits(store, [level](MuseCharacter) { return level; }, gifted);

    if (stored.isValid() && outfits.selections().isEmpty() &&
        !(stored.typeId() == QMetaType::QVariantMap && stored.toMap().isEmpty())) {
        bool kept = false;
        for (const QString& key : store.keys())
            kept = kept || (key.startsWith(PetOutfitStore::storageKey() + QStringLiteral(".unreadable")) &&
                            store.value(key) == stored);
        FUZZ_CHECK(kept, "an unreadable choice is kept aside");
    }
    for (const MuseCharacter character : MuseCharacters::allCases()) {
        const PetOutfit worn = outfits.outfit(character);
        FUZZ_CHECK(outfits.isUnlocked(worn, character), "the outfit worn may be worn");
        for (const PetOutfit outfit : PetOutfits::allCases()) {
            if (outfits.select(outfit, character))
                FUZZ_CHECK(outfits.outfit(character) == outfit, "a choice taken is the outfit worn");
        }
    }
    return 0;
}
