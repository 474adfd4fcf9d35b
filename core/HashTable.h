#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/HashBytes.h"

namespace daReda {

// Maps text keys to values of pointer type T.
//
// Each entry keeps its key text; an entry matches a key when both the 32-bit
// hash and the text agree (after case folding when the table folds case), so
// two names never merge. Entries under the same key are kept newest first:
// a second Insert hides the first until Remove takes the second away.
// Buckets double as the table fills, keeping chains short.
//
// caseSensitive is set by the owner before the first Insert; when it is
// clear, keys are folded to lower case (ASCII letters) before hashing and comparing.
template <typename T> class HashTable {
public:
    explicit HashTable(bool ownsValues = false, bool caseSensitive = true)
        : caseSensitive(caseSensitive), ownsValues(ownsValues), buckets(INITIAL_BUCKETS, nullptr) {}
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // Frees every entry, deleting its value when the table owns its values.
    ~HashTable() {
        for (Node* head : buckets) {
            while (head) {
                Node* next = head->next;
                if (ownsValues)
                    delete head->value;
                delete head;
                head = next;
            }
        }
    }

    // Adds an entry in front of any existing entries under the same key.
    void Insert(const char* key, T value) {
        std::string text = FormKey(key);
        uint32_t hash = HashBytes(text.data(), text.size());
        if (count + 1 > buckets.size())
            Grow();
        Node*& head = buckets[hash & (buckets.size() - 1)];
        head = new Node{std::move(text), hash, value, head};
        ++count;
    }
    void Insert(const std::string& key, T value) { Insert(key.c_str(), value); }

    // The value of the newest entry under key, or null.
    T Find(const char* key) const {
        return WithKey(key, [this](const char* text, size_t length, uint32_t hash) {
            Node* const* link = FindLink(text, length, hash);
            return *link ? (*link)->value : T();
        });
    }
    T Find(const std::string& key) const { return Find(key.c_str()); }

    // Unlinks the newest entry under key and returns its value, or null. The
    // value is not deleted: it passes back to the caller.
    T Remove(const char* key) {
        return WithKey(key, [this](const char* text, size_t length, uint32_t hash) {
            Node** link = const_cast<Node**>(FindLink(text, length, hash));
            Node* node = *link;
            if (!node)
                return T();
            T value = node->value;
            *link = node->next;
            delete node;
            --count;
            return value;
        });
    }
    T Remove(const std::string& key) { return Remove(key.c_str()); }

    // Number of entries, hidden ones included.
    int Count() const { return static_cast<int>(count); }
    int BucketCount() const { return static_cast<int>(buckets.size()); }
    bool OwnsValues() const { return ownsValues; }

    bool caseSensitive;

private:
    // A power of two, as every later size. Small, since most tables (the local
    // labels of one global label) hold a few names; large ones double.
    static constexpr size_t INITIAL_BUCKETS = 8;

    struct Node {
        std::string key;
        uint32_t hash;
        T value;
        Node* next;
    };

    static char FoldCase(char c) {
        // ASCII letters only: the same in every locale.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    std::string FormKey(const char* key) const {
        std::string text = key ? key : "";
        if (!caseSensitive) {
            for (char& c : text)
                c = FoldCase(c);
        }
        return text;
    }

    // Calls use(text, length, hash) with the key as the table compares it.
    // Look-ups are the hot path of the assembler, so a key is folded into a
    // buffer on the stack rather than into a new string.
    template <typename Use> T WithKey(const char* key, Use use) const {
        if (!key)
            key = "";
        const size_t length = std::strlen(key);
        if (caseSensitive)
            return use(key, length, HashBytes(key, length));
        char local[64];
        std::string longKey;
        char* text = local;
        if (length >= sizeof local) {
            longKey.resize(length);
            text = &longKey[0];
        }
        for (size_t i = 0; i < length; ++i)
            text[i] = FoldCase(key[i]);
        return use(text, length, HashBytes(text, length));
    }

    // The link that points at the newest entry matching the formed key; the
    // link holds null when there is none.
    Node* const* FindLink(const char* text, size_t length, uint32_t hash) const {
        Node* const* link = &buckets[hash & (buckets.size() - 1)];
        for (; *link; link = &(*link)->next) {
            const Node* node = *link;
            if (node->hash == hash && node->key.size() == length &&
                std::memcmp(node->key.data(), text, length) == 0)
                break;
        }
        return link;
    }

    // Doubles the buckets. Bucket i splits into i and i + old size; walking
    // each old chain from its head and appending at the tails keeps the
    // newest-first order of every key.
    void Grow() {
        std::vector<Node*> grown(buckets.size() * 2, nullptr);
        std::vector<Node**> tails(grown.size());
        for (size_t i = 0; i < grown.size(); ++i)
            tails[i] = &grown[i];
        for (Node* node : buckets) {
            while (node) {
                Node* next = node->next;
                size_t index = node->hash & (grown.size() - 1);
                node->next = nullptr;
                *tails[index] = node;
                tails[index] = &node->next;
                node = next;
            }
        }
        buckets.swap(grown);
    }

    bool ownsValues;
    std::vector<Node*> buckets;
    size_t count = 0;
};

} // namespace daReda
