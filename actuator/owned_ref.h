#pragma once

// Unique ownership of a platform reference: the reference is given back through
// its platform's release operation exactly once, when the owner goes out of
// scope, so every early return releases what it obtained.

#include <utility>

#include "platform.h"

namespace tapdeck {

template <typename Ref, typename Platform, void (Platform::*release_ref)(Ref)>
class OwnedRef {
 public:
  OwnedRef() = default;
  OwnedRef(Platform& platform, Ref ref) : platform_(&platform), ref_(ref) {}
  OwnedRef(const OwnedRef&) = delete;
  OwnedRef& operator=(const OwnedRef&) = delete;
  OwnedRef(OwnedRef&& other) noexcept
      : platform_(other.platform_), ref_(std::exchange(other.ref_, nullptr)) {}
  OwnedRef& operator=(OwnedRef&& other) noexcept {
    if (this != &other) {
      reset();
      platform_ = other.platform_;
      ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
  }
  ~OwnedRef() { reset(); }

  Ref get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }

  // Hands the reference to a new owner; this wrapper no longer releases it.
  Ref release() { return std::exchange(ref_, nullptr); }

  void reset() {
    if (ref_ != nullptr) (platform_->*release_ref)(std::exchange(ref_, nullptr));
  }

 private:
  Platform* platform_ = nullptr;
  Ref ref_ = nullptr;
};

using OwnedEvent = OwnedRef<EventRef, ActuatorEvents, &ActuatorEvents::release_event>;
using OwnedElement =
    OwnedRef<ElementRef, AccessibilityService, &AccessibilityService::release_element>;
using OwnedValue = OwnedRef<ValueRef, AccessibilityService, &AccessibilityService::release_value>;

}  // namespace tapdeck
