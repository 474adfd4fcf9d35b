#pragma once

#include <utility>
#include <vector>

namespace daReda {

// Growable array with index-based access. Indices are int so that callers can
// pass -1 and other out-of-range values and get a neutral answer back: At
// returns null and RemoveAt / Insert change nothing.
//
// The elements live in a std::vector, so any element type works (copy and move
// constructors run as they should) and growth is geometric. An array of
// pointers never deletes what its elements point to; that is the owner's job.
template <typename T> class Array {
public:
    Array() = default;
    Array(const Array&) = default;
    Array(Array&&) noexcept = default;
    Array& operator=(const Array&) = default;
    Array& operator=(Array&&) noexcept = default;
    virtual ~Array() = default;

    // Appends the element and returns its index (Count() - 1 afterwards).
    int Add(const T& element) {
        items.push_back(element);
        return Count() - 1;
    }
    int Add(T&& element) {
        items.push_back(std::move(element));
        return Count() - 1;
    }

    // Stores the element at index, moving the elements from there on up one
    // place. Index Count() appends. False (and nothing changes) for any index
    // outside 0..Count().
    bool Insert(int index, const T& element) {
        if (index < 0 || index > Count())
            return false;
        items.insert(items.begin() + index, element);
        return true;
    }
    bool Insert(int index, T&& element) {
        if (index < 0 || index > Count())
            return false;
        items.insert(items.begin() + index, std::move(element));
        return true;
    }

    // Removes the element at index, moving every later element down one
    // place. False (and nothing changes) for an index outside the array.
    bool RemoveAt(int index) {
        if (!Contains(index))
            return false;
        items.erase(items.begin() + index);
        return true;
    }

    // The element at index, or null when index < 0 or index >= Count().
    T* At(int index) { return Contains(index) ? &items[index] : nullptr; }
    const T* At(int index) const { return Contains(index) ? &items[index] : nullptr; }

    int Count() const { return static_cast<int>(items.size()); }

    // Releases the storage; the array stays usable afterwards.
    void Clear() { std::vector<T>().swap(items); }

    typename std::vector<T>::iterator begin() { return items.begin(); }
    typename std::vector<T>::iterator end() { return items.end(); }
    typename std::vector<T>::const_iterator begin() const { return items.begin(); }
    typename std::vector<T>::const_iterator end() const { return items.end(); }

protected:
    bool Contains(int index) const { return index >= 0 && index < Count(); }

    std::vector<T> items;
};

} // namespace daReda
