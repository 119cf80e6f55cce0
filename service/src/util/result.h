#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumora {

// A refusal that travels back to the HTTP layer as {error, message} with a 4xx status.
struct ApiError {
    int status = 400;
    std::string code;     // short machine code the client maps, e.g. "username taken"
    std::string message;  // text a person reads (Chinese)
};

inline ApiError badRequest(std::string code, std::string message) {
    return ApiError{400, std::move(code), std::move(message)};
}

// Errors as values at module seams: either a value or an ApiError.
template <class T>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(ApiError err) : v_(std::move(err)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const ApiError& error() const { return std::get<1>(v_); }

  private:
    std::variant<T, ApiError> v_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status okStatus() {
    return Unit{};
}

}  // namespace lumora
