#pragma once
// The hub's hold on one feature's state: an owning pointer to a type the hub only declares, so the
// hub's header includes no feature header. The value is made on first use, by the feature's own
// accessor (the one place that sees the whole type), and destroyed with the hub.
#include <cstdio>
#include <cstdlib>

namespace dorzan {

template <class T>
class Owned {
  public:
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (p_) drop_(p_);
        p_ = nullptr;
        gone_ = true;
    }

    // Only where T is complete: the feature's accessor.
    T& get() const {
        if (!p_) {
            // A state reached after the hub let it go would be made again and leak: a lifetime fault.
            if (gone_) {
                std::fputs("feature state used after the hub let it go\n", stderr);
                std::abort();
            }
            p_ = new T();
            drop_ = [](T* p) { delete p; };
        }
        return *p_;
    }

  private:
    mutable T* p_ = nullptr;
    mutable void (*drop_)(T*) = nullptr;
    bool gone_ = false;
};

}  // namespace dorzan
