#pragma once
// Errors travel as values between modules; this is the one carrier for them.
#include <concepts>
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

// A dropped result is a failure nobody heard of, so it does not compile quietly.
template <typename T, typename E>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure<E> f) : v_(std::in_place_index<1>, std::move(f.error)) {}
  // A failure of a narrower kind passes up as this one's kind.
  template <typename F>
  requires(!std::same_as<F, E> && std::constructible_from<E, F>) Result(Failure<F> f)
      : v_(std::in_place_index<1>, E(std::move(f.error))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const E& error() const& { return std::get<1>(v_); }
  E&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

struct Unit {};

}  // namespace quibra

// The value of a result, or a return of its failure from the enclosing function:
// `auto rows = TRY(conn.exec(sql));`. A GNU statement expression, as GCC and Clang have.
#define TRY(expression)                                                                    \
  ({                                                                                       \
    auto&& quibra_try_result_ = (expression);                                              \
    if (!quibra_try_result_) return ::quibra::fail(std::move(quibra_try_result_).error()); \
    std::move(quibra_try_result_).value();                                                 \
  })

// The same for a result whose failure is turned into the enclosing function's kind first.
#define TRY_AS(expression, convert)                                                      \
  ({                                                                                     \
    auto&& quibra_try_result_ = (expression);                                            \
    if (!quibra_try_result_) return ::quibra::fail(convert(quibra_try_result_.error())); \
    std::move(quibra_try_result_).value();                                               \
  })
