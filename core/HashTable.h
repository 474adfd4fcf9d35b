#pragma once

#include <cctype>
#include <cstdint>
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
// clear, keys are passed through tolower before hashing and comparing.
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
        std::string text = FormKey(key);
        uint32_t hash = HashBytes(text.data(), text.size());
        for (Node* node = buckets[hash & (buckets.size() - 1)]; node; node = node->next) {
            if (node->hash == hash && node->key == text)
                return node->value;
        }
        return T();
    }
    T Find(const std::string& key) const { return Find(key.c_str()); }

    // Unlinks the newest entry under key and returns its value, or null. The
    // value is not deleted: it passes back to the caller.
    T Remove(const char* key) {
        std::string text = FormKey(key);
        uint32_t hash = HashBytes(text.data(), text.size());
        for (Node** link = &buckets[hash & (buckets.size() - 1)]; *link; link = &(*link)->next) {
            Node* node = *link;
            if (node->hash == hash && node->key == text) {
                T value = node->value;
                *link = node->next;
                delete node;
                --count;
                return value;
            }
        }
        return T();
    }
    T Remove(const std::string& key) { return Remove(key.c_str()); }

    // Number of entries, hidden ones included.
    int Count() const { return static_cast<int>(count); }
    int BucketCount() const { return static_cast<int>(buckets.size()); }
    bool OwnsValues() const { return ownsValues; }

    bool caseSensitive;

private:
    static constexpr size_t INITIAL_BUCKETS = 64; // a power of two, as every later size

    struct Node {
        std::string key;
        uint32_t hash;
        T value;
        Node* next;
    };

    std::string FormKey(const char* key) const {
        std::string text = key ? key : "";
        if (!caseSensitive) {
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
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
