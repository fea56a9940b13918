#pragma once
// The hub's two kinds of extension point. A Slot is one call from one feature into another, filled
// once by the feature that answers it; while nothing filled it, a call writes one diagnostic line
// and gives an empty answer. A StepList is what the hub does at one fixed moment: each feature adds
// its step at a named rank, and the steps run by rank, whatever order the features registered in.
#include <functional>
#include <map>
#include <type_traits>
#include <utility>

namespace dorzan {

class App;

using Step = std::function<void(App&)>;

// A slot or rank filled twice: throws std::logic_error in debug builds and where
// DORZAN_STRICT_ROUTES is set (the tests), else one diagnostic line and the first one stays.
void slot_clash(const char* name);
// The safe default of an unfilled slot: one diagnostic line.
void slot_missing(const char* name);

template <class Sig>
class Slot;

template <class R, class... A>
class Slot<R(A...)> {
  public:
    using Fn = std::function<R(A...)>;
    explicit Slot(const char* name) : name_(name) {}
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // The owning feature's assignment; a second one clashes.
    void set(Fn fn) {
        if (fn_) return slot_clash(name_);
        fn_ = std::move(fn);
    }
    // A test double in place of whatever the feature set (an empty one makes the slot unfilled).
    void replace(Fn fn) { fn_ = std::move(fn); }
    explicit operator bool() const { return bool(fn_); }
    const char* name() const { return name_; }

    R operator()(A... a) const {
        if (fn_) return fn_(std::forward<A>(a)...);
        slot_missing(name_);
        if constexpr (!std::is_void_v<R>) return R{};
    }

  private:
    const char* name_;
    Fn fn_;
};

template <class Rank>
class StepList {
  public:
    explicit StepList(const char* name) : name_(name) {}
    StepList(const StepList&) = delete;
    StepList& operator=(const StepList&) = delete;

    // One step per rank; a second step at a taken rank clashes.
    void add(Rank at, Step step) {
        if (!step) return;
        if (steps_.count(at)) return slot_clash(name_);
        steps_.emplace(at, std::move(step));
    }
    // A test double in place of the step at that rank (an empty one removes it).
    void replace(Rank at, Step step) {
        if (step)
            steps_[at] = std::move(step);
        else
            steps_.erase(at);
    }
    bool has(Rank at) const { return steps_.count(at) != 0; }
    // Runs the step at one rank alone (tests of one feature's step).
    void run_at(Rank at, App& app) const {
        if (auto it = steps_.find(at); it != steps_.end()) it->second(app);
    }

    // Runs every step by rank. A copy: a step may add another.
    void run(App& app) const {
        const auto steps = steps_;
        for (const auto& [at, step] : steps) step(app);
    }

  private:
    const char* name_;
    std::map<Rank, Step> steps_;
};

}  // namespace dorzan
