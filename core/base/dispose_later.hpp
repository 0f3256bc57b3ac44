#pragma once

// Large values that a caller is done with (a project's copies after a change, a state after its
// answer went out) are handed to one thread of the process that destroys them, so that the
// caller, often the thread the windows wait on, does not wait for tens of thousands of texts to
// be let go. What is handed over must hold nothing that another thread changes: values whose
// parts are immutable and shared (base::SharedText) or owned outright.

#include <memory>
#include <type_traits>
#include <utility>

namespace norvi::base {

namespace detail {
void dispose(std::shared_ptr<void> value);
}  // namespace detail

// Takes `value` over and destroys it soon on the disposing thread, after every value handed over
// before it.
template <class T>
void dispose_later(T&& value) {
  static_assert(!std::is_lvalue_reference_v<T>, "dispose_later takes the value over: pass it moved");
  detail::dispose(std::make_shared<std::decay_t<T>>(std::move(value)));
}

// Waits until everything handed over so far is destroyed (for tests and for measuring memory).
void wait_for_disposals();

}  // namespace norvi::base
