// A caller's way to cut a long load short (a user's Ctrl-C, say) without the
// loader knowing where the request comes from.
#pragma once

#include <cstddef>

namespace tarvex {

// Asked now and then during a load; true means "stop now". The caller keeps
// whatever it needs to report the reason itself.
using StopRequested = bool (*)();

// What a load or a walk that was stopped at the caller's request returns.
struct Interrupted {};

// Asks `StopRequested` once every `kInterval` units of work (directory
// entries, say), so that a check costs nothing noticeable per unit.
class StopPoll {
 public:
  static constexpr std::size_t kInterval = 4096;

  explicit StopPoll(StopRequested check) : check_(check) {}

  // Counts `units` of work; true when the caller asked to stop.
  bool tick(std::size_t units = 1) {
    if (check_ == nullptr) return false;
    done_ += units;
    if (done_ < kInterval) return false;
    done_ = 0;
    return ask();
  }

  // Asks at once, whatever the count.
  bool now() {
    done_ = 0;
    return check_ != nullptr && ask();
  }

  // Whether the caller has said to stop, for code that learns only
  // afterwards why the work below it ended early.
  bool stopped() const { return stopped_; }

 private:
  bool ask() {
    stopped_ = stopped_ || check_();
    return stopped_;
  }

  StopRequested check_;
  std::size_t done_ = 0;
  bool stopped_ = false;
};

}  // namespace tarvex
