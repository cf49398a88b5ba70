#pragma once
// A lazily created process-wide instance per type: the first call to Instance() builds it with
// T's parameterless constructor, and it lives until the process ends. Main thread only.

namespace shell {

template <class T>
class Singleton {
  public:
    static T& Instance() {
        static T instance;
        return instance;
    }

  protected:
    Singleton() = default;
    ~Singleton() = default;
};

}  // namespace shell
