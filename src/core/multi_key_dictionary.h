#pragma once
// A two-level dictionary: the outer map from K1 to inner maps from K2 to V. Indexing with a
// new first key creates and keeps an empty inner map, so `dict[k1][k2] = v` always works.

#include <unordered_map>

namespace shell {

template <class K1, class K2, class V>
class MultiKeyDictionary : public std::unordered_map<K1, std::unordered_map<K2, V>> {
  public:
    using Outer = std::unordered_map<K1, std::unordered_map<K2, V>>;
    using Outer::Outer;

    bool ContainsKey(const K1& key1) const { return this->find(key1) != this->end(); }

    bool ContainsKey(const K1& key1, const K2& key2) const {
        const auto it = this->find(key1);
        return it != this->end() && it->second.find(key2) != it->second.end();
    }
};

}  // namespace shell
