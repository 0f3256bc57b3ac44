/*
 * Lets the codecs read an already parsed value through the same calls they make on JSON text. A
 * source holds one current-value pointer: a reader checks its kind with a begin call, builds a
 * cursor, and each cursor step moves the pointer to a child for the nested read. Reaching the end
 * puts the pointer back on the container. Nothing is consumed from the tree, so the value must
 * outlive the source and its cursors.
 */
#pragma once

// The value road: records read from a generic value (project files, command arguments), and the
// buffered road: the members that a union held back (document order, repeated keys kept).

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/detail/messages.hpp"
#include "core/json/detail/text_src.hpp"
#include "core/json/detail/value_access.hpp"
#include "core/json/value.hpp"

namespace norvi::json::detail {

// The flag changes just the road constant, which codecs branch on, and the wording for surplus
// array elements.
template <bool Buffered>
class ValueSrc {
 public:
  static constexpr Road road = Buffered ? Road::buffered : Road::value;

  explicit ValueSrc(const Value& v) : cur_(&v) {}
  // The variant members of a union: the object without its tag members, or the array without
  // its first element.
  ValueSrc(const Value& v, std::string_view skip_key, std::size_t skip_elements)
      : cur_(&v), top_(&v), skip_key_(skip_key), skip_elements_(skip_elements) {}

  Failure failure;

  const Value& current() const { return *cur_; }

  // Returns false so that readers can return the call directly; a later failure overwrites an
  // earlier one.
  bool fail(std::string message) {
    failure.message = std::move(message);
    failure.has_position = false;
    return false;
  }
  // This and fail_here mirror the text source's names so shared readers compile; with no positions
  // to place, both simply record the message.
  bool fail_in_object(std::string message) { return fail(std::move(message)); }
  bool fail_here(std::string message) { return fail(std::move(message)); }
  bool fail_invalid_type(std::string_view expected) { return fail(invalid_type(found_value(*cur_), expected)); }

  bool expect_string(std::string& out, std::string_view expected) {
    if (!cur_->is_string()) return fail_invalid_type(expected);
    out = cur_->as_string();
    return true;
  }
  bool expect_string_view(std::string_view& out, std::string_view expected) {
    if (!cur_->is_string()) return fail_invalid_type(expected);
    out = cur_->as_string();
    return true;
  }
  bool expect_bool(bool& out, std::string_view expected) {
    if (!cur_->is_bool()) return fail_invalid_type(expected);
    out = cur_->as_bool();
    return true;
  }
  // Sets kind and the one matching number field, so callers must switch on kind before reading u,
  // i or f.
  bool expect_number(Number& out, std::string_view expected) {
    switch (cur_->kind()) {
      case Value::Kind::unsigned_int:
        out.kind = Number::Kind::unsigned_int;
        out.u = cur_->as_unsigned();
        return true;
      case Value::Kind::signed_int:
        out.kind = Number::Kind::signed_int;
        out.i = cur_->as_signed();
        return true;
      case Value::Kind::floating:
        out.kind = Number::Kind::floating;
        out.f = cur_->as_double();
        return true;
      default:
        return fail_invalid_type(expected);
    }
  }
  // Never answers -1, since a parsed value has no half-read null to fail on.
  int take_null() { return cur_->is_null() ? 1 : 0; }

  Shape begin_struct(std::string_view expected) {
    if (cur_->is_object()) return Shape::object;
    if (cur_->is_array()) return Shape::array;
    fail_invalid_type(expected);
    return Shape::failed;
  }
  bool begin_seq(std::string_view expected) { return cur_->is_array() ? true : fail_invalid_type(expected); }
  bool begin_map(std::string_view expected) { return cur_->is_object() ? true : fail_invalid_type(expected); }

  // Build it only after begin_map or begin_struct has found an object, while that object is still
  // current.
  class ObjectCursor {
   public:
    explicit ObjectCursor(ValueSrc& src)
        : src_(src),
          self_(src.cur_),
          it_(ObjectAccess::members(src.cur_->as_object()).begin()),
          end_(ObjectAccess::members(src.cur_->as_object()).end()),
          skip_(src.cur_ == src.top_ ? src.skip_key_ : std::string_view()),
          skipping_(src.top_ != nullptr && src.cur_ == src.top_ && !src.skip_key_.empty()) {}
    // Passes over every occurrence of the tag, as buffered members may repeat a key, then makes
    // the member's value current.
    CursorStep next_key(std::string_view& key) {
      while (it_ != end_ && skipping_ && it_->first == skip_) ++it_;
      if (it_ == end_) {
        src_.cur_ = self_;
        return CursorStep::end;
      }
      key = it_->first;
      src_.cur_ = &it_->second;
      ++it_;
      return CursorStep::item;
    }
    // No colon to take: next_key has already moved to the value.
    bool begin_value() { return true; }

   private:
    ValueSrc& src_;
    const Value* self_;
    std::vector<Object::Member>::const_iterator it_, end_;
    std::string_view skip_;
    bool skipping_;
  };

  class ArrayCursor {
   public:
    explicit ArrayCursor(ValueSrc& src)
        : src_(src),
          self_(src.cur_),
          items_(src.cur_->as_array()),
          next_(src.cur_ == src.top_ ? src.skip_elements_ : 0),
          first_(next_) {}
    CursorStep next_element() {
      if (next_ == items_.size()) {
        src_.cur_ = self_;
        return CursorStep::end;
      }
      src_.cur_ = &items_[next_++];
      return CursorStep::item;
    }
    // After a record's last member: surplus elements fail.
    bool finish(std::size_t consumed) {
      src_.cur_ = self_;
      if (next_ == items_.size()) return true;
      // Skipped elements are left out of the count: with 4 items, 1 skipped and 2 consumed, next_
      // is 3 and given is 3, reported on the buffered road against "2 elements in sequence".
      std::size_t given = items_.size() - first_;
      if constexpr (Buffered) {
        return src_.fail(invalid_length(given, elements_in_sequence(consumed)));
      } else {
        return src_.fail(invalid_length(given, "fewer elements in array"));
      }
    }
    // Elements given, for reservations.
    std::size_t size_hint() const { return items_.size() - next_; }

   private:
    ValueSrc& src_;
    const Value* self_;
    const Array& items_;
    std::size_t next_;
    std::size_t first_;
  };

  // An unread value needs no work, as the next cursor step repoints cur_ anyway.
  bool skip_value() { return true; }

 private:
  const Value* cur_;
  // Stays null without a skip, so no cursor ever matches it.
  const Value* top_ = nullptr;
  std::string_view skip_key_;
  std::size_t skip_elements_ = 0;
};

using ValueRoad = ValueSrc<false>;
using BufferedRoad = ValueSrc<true>;

}  // namespace norvi::json::detail
