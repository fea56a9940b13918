/*
 * Entries sit in a std::list in insertion order, and a hash maps each key to its list node.
 * Lookups go through the hash and iteration through the list, so an insertion or removal has to
 * change both. Storing list iterators works because std::list nodes do not move when other entries
 * come or go.
 */
#pragma once
// A small map that remembers insertion order, for memories trimmed oldest-inserted first.
#include <QHash>
#include <QString>
#include <list>
#include <utility>

namespace dorzan {

template <class V>
class OrderedMap {
  public:
    using Item = std::pair<QString, V>;
    using iterator = typename std::list<Item>::iterator;
    using const_iterator = typename std::list<Item>::const_iterator;

    int size() const { return int(items_.size()); }
    bool contains(const QString& k) const { return index_.contains(k); }
    // The pointer stays valid until this key is erased or the map cleared; null means the key is
    // absent.
    V* find(const QString& k) {
        auto it = index_.find(k);
        return it == index_.end() ? nullptr : &it.value()->second;
    }
    const V* find(const QString& k) const {
        auto it = index_.constFind(k);
        return it == index_.cend() ? nullptr : &it.value()->second;
    }
    // An existing key keeps its place and takes the new value.
    void set(const QString& k, V v) {
        if (V* old = find(k)) {
            *old = std::move(v);
            return;
        }
        items_.emplace_back(k, std::move(v));
        index_.insert(k, std::prev(items_.end()));
    }
    iterator erase(iterator it) {
        // The key is read from the node that the next line destroys, so this goes first.
        index_.remove(it->first);
        return items_.erase(it);
    }
    void pop_oldest() {
        if (!items_.empty()) erase(items_.begin());
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

  private:
    std::list<Item> items_;
    QHash<QString, iterator> index_;
};

}  // namespace dorzan
