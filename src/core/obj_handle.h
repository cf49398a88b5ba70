#pragma once
// A nullable handle to a shared object. Two handles are equal when they hold the same object
// (or both hold none). Null() is the handle holding none; the name NULL is taken by the C macro.
//
// The hash follows the held object, so equal handles always hash alike and a handle can key a
// hash map; a handle used as a key must not be released while it is in the map.

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace shell {

template <class T>
class ObjHandle {
  public:
    ObjHandle() = default;
    explicit ObjHandle(std::shared_ptr<T> obj) : _handleObj(std::move(obj)) {}

    static const ObjHandle& Null() {
        static const ObjHandle none;
        return none;
    }

    bool IsValid() const { return _handleObj != nullptr; }
    void Release() { _handleObj.reset(); }
    const std::shared_ptr<T>& handle() const { return _handleObj; }

    bool Equals(const ObjHandle& other) const { return _handleObj == other._handleObj; }
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, ObjHandle>) bool Equals(const U&) const {
        return false;
    }

    friend bool operator==(const ObjHandle& a, const ObjHandle& b) { return a.Equals(b); }

    std::size_t GetHashCode() const { return std::hash<const T*>{}(_handleObj.get()); }

  private:
    std::shared_ptr<T> _handleObj;
};

}  // namespace shell

template <class T>
struct std::hash<shell::ObjHandle<T>> {
    std::size_t operator()(const shell::ObjHandle<T>& h) const { return h.GetHashCode(); }
};
