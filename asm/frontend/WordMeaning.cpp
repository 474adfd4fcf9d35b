/*
 * Slow path of the per-word cache: finds or creates the record in the text's pool slot, then
 * refills it when the registration count has changed.
 */
#include "asm/frontend/WordMeaning.h"

#include "asm/frontend/Effect.h"
#include "asm/frontend/KeywordTable.h"
#include "asm/frontend/Precondition.h"
#include "asm/frontend/TextPool.h"

#include <new>

const WordMeaning& WordMeaning::LookUp(const char* text) {
    static const WordMeaning nothing;
    if (!text)
        return nothing;
    void*& slot = TextPool::Slot(text, TextPool::SLOT_MEANING);
    WordMeaning* meaning = static_cast<WordMeaning*>(slot);
    const uint64_t registrations = KeywordTable::Registrations();
    if (meaning && meaning->registrations == registrations)
        return *meaning;
    // Created once per text and refilled in place, so a reference returned earlier shows the new
    // answers too.
    if (!meaning) {
        meaning = new (TextPool::Keep(sizeof(WordMeaning))) WordMeaning;
        slot = meaning;
    }
    meaning->keyword = KeywordTable::Find(text);
    meaning->precondition = Precondition::Find(text);
    meaning->effect = Effect::Find(text);
    meaning->registrations = registrations;
    return *meaning;
}
