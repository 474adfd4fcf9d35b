#include "asm/frontend/SymbolTable.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <new>

#include "asm/frontend/KeywordTable.h"
#include "asm/frontend/TextPool.h"
#include "core/HashTable.h"

namespace {

// One counter for the whole program: names made in any table, in either pass,
// never repeat.
uint32_t uniqueNameCounter = 0;
constexpr uint32_t UNIQUE_NAME_LAST = 0xFFFFFFFFu;

const char* ValueText(int type) {
    switch (type) {
    case VALUE_NONE:
        return "<no value>\t";
    case VALUE_UNRESOLVED:
        return "<unresolved value>\t";
    default:
        return "<unknown type>\t\t";
    }
}

const char* TypeText(int type) {
    switch (type) {
    case SYMBOL_CONSTANT:
        return "CONSTANT\n";
    case SYMBOL_VARIABLE:
        return "VARIABLE\n";
    case SYMBOL_LABEL:
        return "LABEL\n";
    case SYMBOL_MACRO:
        return "MACRO\n";
    default:
        return "UNKNOWN\n";
    }
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

struct SymbolTable::Index {
    explicit Index(bool caseSensitive) : byName(false, caseSensitive) {}
    daReda::HashTable<Symbol*> byName; // compares key text, folded when not case-sensitive
};

SymbolTable::Symbol::Symbol() = default;
SymbolTable::Symbol::~Symbol() = default;

namespace {
uint64_t nextSerial = 1;

// What FindInterned keeps with a text: the symbol a table found under it.
struct FoundSymbol {
    uint64_t table;    // the table's serial
    uint64_t removals; // the table's removals then
    SymbolTable::Symbol* symbol;
};
} // namespace

SymbolTable::SymbolTable(bool caseSensitive)
    : caseSensitive(caseSensitive), serial(nextSerial++),
      index(std::make_unique<Index>(caseSensitive)) {}

SymbolTable::~SymbolTable() {
    for (Symbol* symbol : symbols)
        delete symbol;
}

SymbolTable::Symbol* SymbolTable::Define(int type, const char* name, const Value& value,
                                         AsmLine* line) {
    if (!name)
        return nullptr;
    Symbol* existing = ExistingByExactName(name);
    if (!existing)
        existing = Find(name);
    if (existing) {
        // A redefinition keeps the first spelling, line, locals and place.
        existing->type = type;
        existing->value = value;
        Remember(existing);
        return existing;
    }
    Symbol* symbol = new Symbol;
    symbol->name = name;
    symbol->type = type;
    symbol->value = value;
    symbol->line = line;
    symbol->table = this;
    index->byName.Insert(symbol->name, symbol);
    symbols.push_back(symbol);
    Remember(symbol);
    return symbol;
}

SymbolTable::Symbol* SymbolTable::ExistingByExactName(const char* name) const {
    // Exact spelling of a symbol's name means the same key in either case
    // rule, and a table holds one symbol per key.
    for (Symbol* symbol : recent) {
        if (symbol && symbol->name[0] == name[0] && std::strcmp(symbol->name.c_str(), name) == 0)
            return symbol;
    }
    return nullptr;
}

void SymbolTable::Remember(Symbol* symbol) {
    for (Symbol* known : recent) {
        if (known == symbol)
            return;
    }
    recent[recentNext] = symbol;
    recentNext = (recentNext + 1) % RECENT;
}

SymbolTable::Symbol* SymbolTable::Find(const char* name) const {
    if (!name)
        return nullptr;
    return index->byName.Find(name);
}

SymbolTable::Symbol* SymbolTable::FindInterned(const char* name) const {
    if (!name)
        return nullptr;
    void*& slot = TextPool::Slot(name, TextPool::SLOT_SYMBOL);
    FoundSymbol* found = static_cast<FoundSymbol*>(slot);
    if (found && found->table == serial && found->removals == removals)
        return found->symbol;
    // Only a symbol is kept: a name not defined yet may be defined later.
    Symbol* symbol = Find(name);
    if (symbol) {
        if (!found) {
            found = new (TextPool::Keep(sizeof(FoundSymbol))) FoundSymbol;
            slot = found;
        }
        *found = FoundSymbol{serial, removals, symbol};
    }
    return symbol;
}

bool SymbolTable::IsMacro(const char* name) const {
    const Symbol* symbol = Find(name);
    return symbol && symbol->type == SYMBOL_MACRO;
}

int SymbolTable::IndexOf(const char* name) const {
    const Symbol* symbol = Find(name);
    if (!symbol)
        return -1;
    auto it = std::find(symbols.begin(), symbols.end(), symbol);
    return static_cast<int>(it - symbols.begin());
}

void SymbolTable::Remove(const char* name) {
    if (!name)
        return;
    Symbol* symbol = index->byName.Remove(name);
    if (!symbol)
        return;
    symbols.erase(std::find(symbols.begin(), symbols.end(), symbol));
    ++removals;
    for (Symbol*& known : recent) {
        if (known == symbol)
            known = nullptr;
    }
    delete symbol;
}

SymbolTable::Symbol* SymbolTable::At(int position) const {
    if (position < 0 || position >= Count())
        return nullptr;
    return symbols[position];
}

bool SymbolTable::IsValidName(const char* name) {
    if (!name || !(name[0] == '_' || IsLetter(name[0])))
        return false;
    return KeywordTable::Find(name) == nullptr;
}

SymbolTable* SymbolTable::Locals(Symbol* symbol) {
    if (!symbol)
        return nullptr;
    if (!symbol->locals) {
        symbol->locals =
            std::make_unique<SymbolTable>(symbol->table ? symbol->table->caseSensitive : true);
        symbol->locals->holdsLocals = true;
    }
    return symbol->locals.get();
}

std::string SymbolTable::UniqueName(const char* prefix) const {
    constexpr size_t DIGITS = 8;
    // A long prefix is cut, never the digits: names cut to the text limit
    // would all be the same and the search would never end.
    const std::string stem =
        std::string(prefix ? prefix : "").substr(0, Value::TEXT_LIMIT - DIGITS);
    char digits[DIGITS + 1];
    for (;;) {
        if (uniqueNameCounter >= UNIQUE_NAME_LAST - 1)
            return std::string(); // every name of the counter has been given out
        ++uniqueNameCounter;
        snprintf(digits, sizeof digits, "%08" PRIX32, uniqueNameCounter);
        std::string name = stem + digits;
        if (!Find(name.c_str()))
            return name;
    }
}

void SymbolTable::Dump(int indent, const char* title, FILE* out, LabelNote labelNote) const {
    fprintf(out, "%*s%s ...\n", indent, "", title ? title : "Dumping Symbol Table");
    for (const Symbol* symbol : symbols) {
        fprintf(out, "%*s   %s = ", indent, "", symbol->name.c_str());
        const Value& value = symbol->value;
        switch (value.type) {
        case VALUE_INT:
            fprintf(out, "<int> %lld $%08llx\t", static_cast<long long>(value.integer),
                    static_cast<unsigned long long>(value.integer));
            break;
        case VALUE_FLOAT:
            fprintf(out, "<float> %lf\t", value.real);
            break;
        case VALUE_STRING:
            fprintf(out, "<string> %s\t", value.text().c_str());
            break;
        default:
            fputs(ValueText(value.type), out);
            break;
        }
        if (labelNote && symbol->type == SYMBOL_LABEL)
            fputs(labelNote(*symbol).c_str(), out);
        fputs(TypeText(symbol->type), out);
        if (symbol->type == SYMBOL_LABEL && symbol->locals)
            symbol->locals->Dump(indent + 3, "Local Symbols", out, labelNote);
    }
}
