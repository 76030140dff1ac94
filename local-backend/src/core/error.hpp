#pragma once
// The one error value every area answers with; each area writes it in its own wire shape
// (http::send_error).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quibra {

struct Error {
  Error() = default;
  Error(int status, std::string code, std::string message,
        std::optional<std::string> details = std::nullopt,
        std::optional<std::string> hint = std::nullopt,
        nlohmann::json extras = nlohmann::json::object())
      : status(status),
        code(std::move(code)),
        message(std::move(message)),
        details(std::move(details)),
        hint(std::move(hint)),
        extras(std::move(extras)) {}

  int status = 500;
  std::string code;
  std::string message;
  std::optional<std::string> details;
  std::optional<std::string> hint;
  // Further members of the answer, e.g. `retryAfter`, `language`.
  nlohmann::json extras = nlohmann::json::object();
};

}  // namespace quibra
