/*
 * Checks which outfits a character may wear and how choices are saved. Each store built by make()
 * works over the same in-memory key-value store and asks the fixture for level and gifts, so a
 * test can change either under a living store, or build a second store to see what was saved.
 * Choices are checked both through the outfit store and in the raw saved map.
 */
#include "art/pet_outfit_store.h"

#include "platform/key_value_store.h"

#include <gtest/gtest.h>

#include <set>

using namespace pellwick;

namespace {

class PetOutfitStoreTest : public ::testing::Test {
protected:
    // Both callbacks read the fixture's fields at call time, so later changes to level or gifted
    // take effect without a new store.
    std::unique_ptr<PetOutfitStore> make()
    {
        return std::make_unique<PetOutfitStore>(
            defaults, [this](MuseCharacter) { return level; },
            [this](PetOutfit o) { return gifted.count(o) > 0; });
    }
    // Writes past the outfit store, as if an earlier run had saved the map; the tests call it
    // before make().
    void store(const QVariantMap& map) { defaults.setValue(PetOutfitStore::storageKey(), map); }
    // A missing key and an empty map look the same here, so tests that must tell them apart ask
    // defaults directly.
    QVariantMap stored() const { return defaults.dictionary(PetOutfitStore::storageKey()).value_or(QVariantMap{}); }

    MemoryKeyValueStore defaults;
    int level = 1;
    std::set<PetOutfit> gifted;
};

}  // namespace

TEST_F(PetOutfitStoreTest, FreshInstallWearsClassic)
{
    auto s = make();
    for (MuseCharacter c : MuseCharacters::allCases())
        EXPECT_EQ(s->outfit(c), PetOutfit::classic);
    EXPECT_TRUE(s->selections().isEmpty());
}

TEST_F(PetOutfitStoreTest, UnlockRules)
{
    gifted = {PetOutfit::lace};
    auto s = make();
    struct Case {
        PetOutfit outfit;
        MuseCharacter character;
        int level;
        bool unlocked;
    };
    // Rows at levels 1 and 0 stand on either side of the threshold. Rows at 50 show that no level
    // helps when the character is not offered the outfit or the outfit has to be gifted.
    const Case cases[] = {
        {PetOutfit::coral, MuseCharacter::blonde, 1, true},
        {PetOutfit::coral, MuseCharacter::blonde, 0, false},
        {PetOutfit::classic, MuseCharacter::rose, 1, true},
        {PetOutfit::classic, MuseCharacter::rose, 0, false},
        {PetOutfit::coral, MuseCharacter::midnight, 50, false},  // not offered
        {PetOutfit::lace, MuseCharacter::blonde, 0, true},       // gifted: the level is not read
        {PetOutfit::lace, MuseCharacter::midnight, 50, false},
        {PetOutfit::satin, MuseCharacter::blonde, 50, false},    // gift outfits never unlock by level
    };
    for (const Case& c : cases) {
        level = c.level;
        EXPECT_EQ(s->isUnlocked(c.outfit, c.character), c.unlocked)
            << PetOutfits::rawValue(c.outfit).toStdString() << " / " << MuseCharacters::rawValue(c.character).toStdString()
            << " at " << c.level;
    }
}

TEST_F(PetOutfitStoreTest, SelectStoresTheWholeMap)
{
    gifted = {PetOutfit::lace};
    auto s = make();
    int changes = 0;
    QObject::connect(s.get(), &PetOutfitStore::selectionsChanged, [&] { ++changes; });

    EXPECT_FALSE(s->select(PetOutfit::lace, MuseCharacter::midnight));
    // A refused choice writes nothing at all, not even an empty map, and sends no signal.
    EXPECT_FALSE(defaults.contains(PetOutfitStore::storageKey()));
    EXPECT_EQ(changes, 0);

    EXPECT_TRUE(s->select(PetOutfit::lace, MuseCharacter::blonde));
    EXPECT_EQ(s->outfit(MuseCharacter::blonde), PetOutfit::lace);
    EXPECT_EQ(stored(), (QVariantMap{{"blonde", "lace"}}));
    EXPECT_EQ(changes, 1);

    // Classic removes the key and rewrites an empty dictionary.
    EXPECT_TRUE(s->select(PetOutfit::classic, MuseCharacter::blonde));
    // Asks for the dictionary itself first, because stored() would also be empty if the key had
    // been deleted.
    ASSERT_TRUE(defaults.dictionary(PetOutfitStore::storageKey()));
    EXPECT_TRUE(stored().isEmpty());
    // Classic needs level 1 as well, so even going back to the default can be refused.
    level = 0;
    EXPECT_FALSE(s->select(PetOutfit::classic, MuseCharacter::blonde));

    // A new store reads the choice back.
    level = 1;
    EXPECT_TRUE(s->select(PetOutfit::navy, MuseCharacter::blonde));
    EXPECT_EQ(make()->outfit(MuseCharacter::blonde), PetOutfit::navy);
}

TEST_F(PetOutfitStoreTest, StoredChoicesFallBackToClassicWithoutChangingTheMap)
{
    // One entry for each reason to fall back: an outfit not owned, one not offered to the
    // character, an unknown outfit name and an unknown character.
    store({{"blonde", "satin"}, {"midnight", "lace"}, {"rose", "nonsense"}, {"nobody", "lace"}});
    gifted = {PetOutfit::lace};
    auto s = make();
    EXPECT_EQ(s->outfit(MuseCharacter::blonde), PetOutfit::classic);  // satin not owned
    EXPECT_EQ(s->outfit(MuseCharacter::midnight), PetOutfit::classic);
    EXPECT_EQ(s->outfit(MuseCharacter::rose), PetOutfit::classic);
    gifted.insert(PetOutfit::satin);
    EXPECT_EQ(s->outfit(MuseCharacter::blonde), PetOutfit::satin);  // worn again once owned
    // All four entries survive, the unknown names included, since falling back affects only what
    // is worn.
    EXPECT_EQ(s->selections().size(), 4);

    store({{"blonde", "coral"}});
    auto free = make();
    // Losing the level hides coral without forgetting it: the same store shows it again at level
    // 1.
    level = 0;
    EXPECT_EQ(free->outfit(MuseCharacter::blonde), PetOutfit::classic);
    level = 1;
    EXPECT_EQ(free->outfit(MuseCharacter::blonde), PetOutfit::coral);
}

TEST_F(PetOutfitStoreTest, UnreadableValueIsIgnoredAndKeptAside)
{
    // A single value of the wrong type makes the whole map unreadable, so the good entry for
    // blonde is dropped too. An unknown name, being text, does not do this.
    const QVariantMap bad{{"blonde", "coral"}, {"rose", qint64{3}}};
    store(bad);
    auto s = make();
    EXPECT_EQ(s->outfit(MuseCharacter::blonde), PetOutfit::classic);
    EXPECT_TRUE(s->selections().isEmpty());
    EXPECT_EQ(defaults.dictionary(QStringLiteral("petOutfit_v1.unreadable")), bad);

    // The new choice starts from an empty map and replaces the main key; the copy set aside must
    // stay as it was.
    EXPECT_TRUE(s->select(PetOutfit::navy, MuseCharacter::blonde));
    EXPECT_EQ(stored(), (QVariantMap{{"blonde", "navy"}}));
    EXPECT_EQ(defaults.dictionary(QStringLiteral("petOutfit_v1.unreadable")), bad);

    MemoryKeyValueStore other;
    // A value that is not a dictionary is set aside in its own type, here as text.
    other.setValue(PetOutfitStore::storageKey(), QStringLiteral("blonde=lace"));
    PetOutfitStore second(other, nullptr, nullptr);
    EXPECT_TRUE(second.selections().isEmpty());
    EXPECT_EQ(other.text(QStringLiteral("petOutfit_v1.unreadable")), QStringLiteral("blonde=lace"));
}
