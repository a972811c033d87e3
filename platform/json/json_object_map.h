#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The member container of the app's JSON objects: members stay in insertion order (the order they
// are dumped and iterated in), as with nlohmann's ordered_map, but an object of kIndexFrom members or
// more also keeps a hash index of its keys, so finding or adding a member stays O(1) instead of a
// scan of every member. Parsing an object of n keys is then O(n), not O(n²).
//
// It behaves as ordered_map does: a key added again keeps its first place (operator[] and the parser
// overwrite the value there; emplace and insert keep the old value), erase closes the gap keeping
// the order of the rest, and two objects are equal when they hold the same members in the same order.
//
// The index is a table of (hash, position) slots with linear probing; it never points into the
// members, so moving the vector's storage leaves it valid. Either the index is empty (small object,
// or an index that could not be allocated: lookups scan) or it holds every member.
template <class Key, class T, class IgnoredLess = std::less<Key>,
    class Allocator = std::allocator<std::pair<const Key, T>>>
struct JsonObjectMap : std::vector<std::pair<const Key, T>, Allocator> {
    using key_type = Key;
    using mapped_type = T;
    using Container = std::vector<std::pair<const Key, T>, Allocator>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    using key_compare = std::equal_to<>;

    // Objects smaller than this are scanned: for a few keys a scan beats hashing.
    static constexpr size_type kIndexFrom = 16;

    JsonObjectMap() noexcept(noexcept(Container())) : Container {} { }
    explicit JsonObjectMap(const Allocator &alloc) noexcept(noexcept(Container(alloc)))
        : Container { alloc }
    { }
    template <class It>
    JsonObjectMap(It first, It last, const Allocator &alloc = Allocator())
        : Container { first, last, alloc }
    {
        rebuildIndex();
    }
    JsonObjectMap(std::initializer_list<value_type> init, const Allocator &alloc = Allocator())
        : Container { init, alloc }
    {
        rebuildIndex();
    }

    void swap(JsonObjectMap &other) noexcept
    {
        Container::swap(other);
        m_slots.swap(other.m_slots);
    }
    friend void swap(JsonObjectMap &left, JsonObjectMap &right) noexcept { left.swap(right); }

    // Keys other than key_type: anything that reads as text (const char *, std::string_view).
    template <class K>
    static constexpr bool isOtherKey = std::is_convertible_v<const K &, std::string_view>
        && !std::is_same_v<std::remove_cvref_t<K>, key_type>;

    std::pair<iterator, bool> emplace(const key_type &key, T &&value) { return emplaceKey(key, std::move(value)); }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0>
    std::pair<iterator, bool> emplace(K &&key, T &&value)
    {
        return emplaceKey(std::forward<K>(key), std::move(value));
    }

    T &operator[](const key_type &key) { return emplace(key, T {}).first->second; }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> T &operator[](K &&key)
    {
        return emplaceKey(std::forward<K>(key), T {}).first->second;
    }
    const T &operator[](const key_type &key) const { return at(key); }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> const T &operator[](K &&key) const
    {
        return at(std::forward<K>(key));
    }

    T &at(const key_type &key) { return atKey(key); }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> T &at(K &&key) { return atKey(key); }
    const T &at(const key_type &key) const { return const_cast<JsonObjectMap *>(this)->atKey(key); }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> const T &at(K &&key) const
    {
        return const_cast<JsonObjectMap *>(this)->atKey(key);
    }

    size_type count(const key_type &key) const { return locate(key) != npos ? 1 : 0; }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> size_type count(K &&key) const
    {
        return locate(key) != npos ? 1 : 0;
    }

    iterator find(const key_type &key) { return positionToIterator(locate(key)); }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> iterator find(K &&key)
    {
        return positionToIterator(locate(key));
    }
    const_iterator find(const key_type &key) const
    {
        const size_type position = locate(key);
        return position == npos ? this->cend() : this->cbegin() + static_cast<std::ptrdiff_t>(position);
    }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> const_iterator find(K &&key) const
    {
        const size_type position = locate(key);
        return position == npos ? this->cend() : this->cbegin() + static_cast<std::ptrdiff_t>(position);
    }

    size_type erase(const key_type &key) { return eraseKey(key); }
    template <class K, std::enable_if_t<isOtherKey<K>, int> = 0> size_type erase(K &&key) { return eraseKey(key); }

    iterator erase(iterator position) { return erase(position, std::next(position)); }
    iterator erase(iterator first, iterator last)
    {
        if (first == last)
            return first;
        const auto removed = std::distance(first, last);
        const auto offset = std::distance(this->begin(), first);
        // Keys are const: the members after the gap are rebuilt in place, one step towards the front.
        for (auto it = first; std::next(it, removed) != this->end(); ++it) {
            it->~value_type();
            new (&*it) value_type { std::move(*std::next(it, removed)) };
        }
        Container::resize(this->size() - static_cast<size_type>(removed));
        reindexAfterErase(static_cast<size_type>(offset), static_cast<size_type>(removed));
        return this->begin() + offset;
    }

    void clear() noexcept
    {
        Container::clear();
        m_slots.clear();
    }

    std::pair<iterator, bool> insert(value_type &&value) { return emplace(value.first, std::move(value.second)); }
    std::pair<iterator, bool> insert(const value_type &value)
    {
        std::uint32_t hash = 0;
        const size_type found = locate(value.first, &hash);
        if (found != npos)
            return { positionToIterator(found), false };
        reserveSlot();
        Container::push_back(value);
        noteAppended(hash);
        return { std::prev(this->end()), true };
    }
    template <class InputIt,
        class = std::enable_if_t<std::is_convertible_v<typename std::iterator_traits<InputIt>::iterator_category,
            std::input_iterator_tag>>>
    void insert(InputIt first, InputIt last)
    {
        for (auto it = first; it != last; ++it)
            insert(*it);
    }

    // True while lookups use the hash index (for tests).
    bool isIndexed() const noexcept { return !m_slots.empty(); }

private:
    static constexpr size_type npos = static_cast<size_type>(-1);

    // Eight bytes a slot: the low half of the key's hash and the member's position.
    static constexpr std::uint32_t kFree = 0xffffffffu;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t position = kFree;
    };
    // Positions must fit a slot; an object larger than that (never seen in practice) is scanned.
    static constexpr size_type kMaxIndexed = kFree - 1;

    static std::uint32_t hashOf(std::string_view key) noexcept
    {
        return static_cast<std::uint32_t>(std::hash<std::string_view> {}(key));
    }

    iterator positionToIterator(size_type position)
    {
        return position == npos ? this->end() : this->begin() + static_cast<std::ptrdiff_t>(position);
    }

    // The position of key, or npos. With hashOut, also the key's hash when the index is in use.
    size_type locate(std::string_view key, std::uint32_t *hashOut = nullptr) const
    {
        if (m_slots.empty()) {
            const auto &items = static_cast<const Container &>(*this);
            for (size_type i = 0; i < items.size(); ++i) {
                if (std::string_view(items[i].first) == key)
                    return i;
            }
            return npos;
        }
        const std::uint32_t hash = hashOf(key);
        if (hashOut)
            *hashOut = hash;
        const size_type mask = m_slots.size() - 1;
        for (size_type i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (slot.position == kFree)
                return npos;
            if (slot.hash == hash && std::string_view(Container::operator[](slot.position).first) == key)
                return slot.position;
        }
    }

    template <class K> std::pair<iterator, bool> emplaceKey(K &&key, T &&value)
    {
        std::uint32_t hash = 0;
        const size_type found = locate(std::string_view(key), &hash);
        if (found != npos)
            return { positionToIterator(found), false };
        reserveSlot();
        Container::emplace_back(std::forward<K>(key), std::move(value));
        noteAppended(hash);
        return { std::prev(this->end()), true };
    }

    T &atKey(std::string_view key)
    {
        const size_type position = locate(key);
        if (position == npos)
            throw std::out_of_range("key not found");
        return Container::operator[](position).second;
    }

    size_type eraseKey(std::string_view key)
    {
        const size_type position = locate(key);
        if (position == npos)
            return 0;
        erase(this->begin() + static_cast<std::ptrdiff_t>(position));
        return 1;
    }

    static void place(std::vector<Slot> &table, Slot slot) noexcept
    {
        const size_type mask = table.size() - 1;
        size_type i = slot.hash & mask;
        while (table[i].position != kFree)
            i = (i + 1) & mask;
        table[i] = slot;
    }

    // Grows the index before a member is added, so adding its slot afterwards cannot fail. The table
    // stays at most half full.
    void reserveSlot()
    {
        if (m_slots.empty() || (this->size() + 1) * 2 <= m_slots.size())
            return;
        std::vector<Slot> grown(m_slots.size() * 2);
        for (const Slot &slot : m_slots) {
            if (slot.position != kFree)
                place(grown, slot);
        }
        m_slots.swap(grown);
    }

    // After a member was appended with the given key hash (known when the index is in use): index
    // it, or index the whole object once it has reached kIndexFrom members.
    void noteAppended(std::uint32_t hash) noexcept
    {
        if (!m_slots.empty() && this->size() > kMaxIndexed) {
            m_slots.clear();
            return;
        }
        if (!m_slots.empty()) {
            place(m_slots, Slot { hash, static_cast<std::uint32_t>(this->size() - 1) });
            return;
        }
        if (this->size() >= kIndexFrom)
            rebuildIndex();
    }

    // Indexes every member from scratch; without memory for it the object goes on scanning.
    void rebuildIndex() noexcept
    {
        m_slots.clear();
        if (this->size() < kIndexFrom || this->size() > kMaxIndexed)
            return;
        size_type capacity = kIndexFrom * 2;
        while (capacity < this->size() * 2)
            capacity *= 2;
        try {
            std::vector<Slot> table(capacity);
            const auto &items = static_cast<const Container &>(*this);
            for (size_type i = 0; i < items.size(); ++i) {
                const std::uint32_t hash = hashOf(items[i].first);
                // A repeated key (a range holding it twice) is found at its first place, as a scan would.
                bool seen = false;
                const size_type mask = table.size() - 1;
                for (size_type j = hash & mask; table[j].position != kFree; j = (j + 1) & mask) {
                    if (table[j].hash == hash && items[table[j].position].first == items[i].first) {
                        seen = true;
                        break;
                    }
                }
                if (!seen)
                    place(table, Slot { hash, static_cast<std::uint32_t>(i) });
            }
            m_slots.swap(table);
        } catch (const std::bad_alloc &) {
            m_slots.clear();
        }
    }

    // Drops the slots of positions [first, first + count) and moves the later ones forward, reusing
    // the stored hashes (no key is hashed again).
    void reindexAfterErase(size_type first, size_type count) noexcept
    {
        if (m_slots.empty())
            return;
        if (this->size() < kIndexFrom) {
            m_slots.clear();
            return;
        }
        try {
            std::vector<Slot> table(m_slots.size());
            for (Slot slot : m_slots) {
                if (slot.position == kFree || (slot.position >= first && slot.position < first + count))
                    continue;
                if (slot.position >= first + count)
                    slot.position -= static_cast<std::uint32_t>(count);
                place(table, slot);
            }
            m_slots.swap(table);
        } catch (const std::bad_alloc &) {
            m_slots.clear();
        }
    }

    std::vector<Slot> m_slots;
};
