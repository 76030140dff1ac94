/*
 * Holds either a value or an error, with fail() marking the error side so that a function can
 * return either one directly.
 */
#pragma once
// Errors travel as values between modules; this is the one carrier for them.
#include <utility>
#include <variant>

namespace quibra {

template <typename E>
struct Failure {
  E error;
};

template <typename E>
Failure<E> fail(E error) {
  return Failure<E>{std::move(error)};
}

template <typename T, typename E>
class Result {
 public:
  // Sides are chosen by index, not type, so Result<std::string, std::string> stays unambiguous.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure<E> f) : v_(std::in_place_index<1>, std::move(f.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Throws std::bad_variant_access on a failure, so test ok() first; error() does the same on a
  // success.
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

struct Unit {};

}  // namespace quibra
