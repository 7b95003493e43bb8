#pragma once
// Result<T>: a value, or an error message. Every reader, loader, writer and
// host call reports failure this way instead of throwing. A result is never
// dropped unread: a caller handles it, passes it on, or discards it with
// `(void)` and a comment that says why.

#include <string>
#include <utility>
#include <variant>

namespace zalvern {

// The error alternative, selected explicitly so that Result<std::string> stays
// unambiguous: `return Failure{"IAM: ..."};`
struct Failure {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : data_(std::in_place_index<1>, std::move(failure.message)) {}

  static Result failure(std::string message) { return Result(Failure{std::move(message)}); }

  bool ok() const { return data_.index() == 0; }

  // Reading the value of an error (or the error of a value) throws
  // std::bad_variant_access: it is a programming error.
  T& value() & { return std::get<0>(data_); }
  T const& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  std::string const& error() const { return std::get<1>(data_); }

 private:
  std::variant<T, std::string> data_;
};

// Forwards the error of a failed result to a result of another type.
template <typename T>
Failure failureOf(Result<T> const& result) {
  return Failure{result.error()};
}

}  // namespace zalvern
