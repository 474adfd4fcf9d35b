/*
 * Pins down the table's lookup rules: optional case folding, newest-first order among equal keys,
 * separation of keys whose hashes collide, and survival of all this when the table grows. Values
 * are pointers, so tests tell entries apart by address. The constructor flag decides whether
 * remaining values are deleted with the table; a removed value goes back to the caller either way.
 */
#include "core/HashTable.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "core/HashBytes.h"

using daReda::HashBytes;
using daReda::HashTable;

namespace {

// Counts its destructions in an int owned by the test, so the number can still be read once the
// objects are gone.
struct Counted {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() { ++*deaths; }
    int* deaths;
};

} // namespace

TEST(HashTable, CaseFoldingDecidesWhetherMovFindsMOV) {
    int value = 1;
    HashTable<int*> folding;
    folding.caseSensitive = false;
    folding.Insert("MOV", &value);
    EXPECT_EQ(folding.Find("mov"), &value);
    EXPECT_EQ(folding.Find("Mov"), &value);

    HashTable<int*> exact;
    exact.caseSensitive = true;
    exact.Insert("MOV", &value);
    EXPECT_EQ(exact.Find("mov"), nullptr);
    EXPECT_EQ(exact.Find("MOV"), &value);
}

TEST(HashTable, NewestEntryFirstAndRemoveTakesTheNewest) {
    int first = 1, second = 2;
    HashTable<int*> table;
    table.Insert("label", &first);
    table.Insert("label", &second);
    EXPECT_EQ(table.Find("label"), &second);
    // Equal keys stack up rather than replace each other: removing the newest uncovers the older
    // entry, and a further Remove returns null.
    EXPECT_EQ(table.Remove("label"), &second);
    EXPECT_EQ(table.Find("label"), &first);
    EXPECT_EQ(table.Remove("label"), &first);
    EXPECT_EQ(table.Find("label"), nullptr);
    EXPECT_EQ(table.Remove("label"), nullptr);
}

TEST(HashTable, KeysWithEqualHashesStayApart) {
    // Establishes the premise: without a true collision the rest would not show that the key text
    // is compared as well as the hash.
    ASSERT_EQ(HashBytes("sym4355", 7), HashBytes("sym36659", 8));
    int a = 1, b = 2;
    HashTable<int*> table;
    table.Insert("sym4355", &a);
    EXPECT_EQ(table.Find("sym36659"), nullptr);
    table.Insert("sym36659", &b);
    EXPECT_EQ(table.Find("sym4355"), &a);
    EXPECT_EQ(table.Remove("sym4355"), &a);
    EXPECT_EQ(table.Find("sym36659"), &b);
}

TEST(HashTable, GrowsAndKeepsEveryEntryAndItsOrder) {
    // Only the addresses are used, as one distinct identity for each entry.
    static int values[20000];
    HashTable<int*> table;
    table.caseSensitive = false;
    table.Insert("shadowed", &values[0]);
    for (int i = 1; i < 10000; ++i)
        table.Insert("Key" + std::to_string(i), &values[i]);
    table.Insert("SHADOWED", &values[10000]);
    for (int i = 10001; i < 20000; ++i)
        table.Insert("Key" + std::to_string(i), &values[i]);

    // Growth has to keep the average at two entries per bucket or fewer.
    EXPECT_GE(table.BucketCount(), 20000 / 2);
    EXPECT_EQ(table.Count(), 20000);
    // Index 10000 went in under "SHADOWED", so there is no "Key10000" to find.
    for (int i = 1; i < 20000; ++i) {
        if (i != 10000) {
            ASSERT_EQ(table.Find("key" + std::to_string(i)), &values[i]) << i;
        }
    }
    // Both spellings fold to one key, inserted far apart with growth between them. A rehash that
    // reversed the order of equal keys would return &values[0] here.
    EXPECT_EQ(table.Remove("shadowed"), &values[10000]);
    EXPECT_EQ(table.Find("shadowed"), &values[0]);
}

TEST(HashTable, OwnedValuesDieWithTheTableButNotWhenRemoved) {
    int deaths = 0;
    Counted* removed = new Counted(&deaths);
    {
        HashTable<Counted*> table(true);
        table.Insert("a", new Counted(&deaths));
        table.Insert("b", new Counted(&deaths));
        table.Insert("c", removed);
        EXPECT_EQ(table.Remove("c"), removed);
    }
    // "a" and "b" died with the table. "c" was removed first, so it is the test's to delete, and
    // the counter is reset after that.
    EXPECT_EQ(deaths, 2);
    delete removed;

    deaths = 0;
    // Lives on the stack, so a table that deleted it would be freeing memory that never came from
    // new.
    Counted kept(&deaths);
    {
        HashTable<Counted*> table(false);
        table.Insert("a", &kept);
    }
    EXPECT_EQ(deaths, 0);
}

TEST(HashTable, NullAndEmptyKeysAreTheSameKey) {
    int value = 3;
    HashTable<int*> table;
    table.Insert(static_cast<const char*>(nullptr), &value);
    EXPECT_EQ(table.Find(""), &value);
}
