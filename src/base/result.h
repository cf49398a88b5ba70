#pragma once
// Failures reported by value: a Result holds either a value or an error message, a Status just
// the message. Nothing here throws on the happy path; Value() on a failed result is a
// programming error and throws std::logic_error.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace base {

class Status {
  public:
    Status() = default;
    static Status Ok() { return Status(); }
    static Status Fail(std::string message) {
        Status s;
        s.failed_ = true;
        s.error_ = std::move(message);
        return s;
    }

    bool IsOk() const { return !failed_; }
    explicit operator bool() const { return IsOk(); }
    const std::string& Error() const { return error_; }

  private:
    bool failed_ = false;
    std::string error_;
};

template <class T>
class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    static Result Fail(std::string message) { return Result(std::nullopt, std::move(message)); }

    bool IsOk() const { return value_.has_value(); }
    explicit operator bool() const { return IsOk(); }
    const std::string& Error() const { return error_; }

    T& Value() & { return Checked(); }
    const T& Value() const& { return const_cast<Result*>(this)->Checked(); }
    T&& Value() && { return std::move(Checked()); }
    T ValueOr(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

    T* operator->() { return &Checked(); }
    const T* operator->() const { return &const_cast<Result*>(this)->Checked(); }
    T& operator*() & { return Checked(); }
    const T& operator*() const& { return const_cast<Result*>(this)->Checked(); }

    Status ToStatus() const { return IsOk() ? Status::Ok() : Status::Fail(error_); }

  private:
    Result(std::nullopt_t, std::string message) : error_(std::move(message)) {}
    T& Checked() {
        if (!value_) throw std::logic_error("Result has no value: " + error_);
        return *value_;
    }

    std::optional<T> value_;
    std::string error_;
};

}  // namespace base
