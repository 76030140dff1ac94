/*
 * Carries either a value or an error text out of a call that can fail, with Status as the form for
 * calls that yield only success; fail() and ok() build the two outcomes, and both convert
 * implicitly to the function's return type.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quibra::host {

struct Error {
  std::string message;
};

inline Error fail(std::string message) {
  return Error{std::move(message)};
}

// A value or an error text; the host's stand-in for std::expected.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Call only after ok() is true: std::get throws std::bad_variant_access when the error is held,
  // and error() does the same on a success.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

struct Done {};
using Status = Result<Done>;
inline Status ok() {
  return Done{};
}

}  // namespace quibra::host
