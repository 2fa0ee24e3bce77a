#pragma once

#include <chrono>
#include <string>

namespace tessaro {

inline constexpr const char* COMANDO_RENOVAR = R"(claude -p "test")";

// Runs the CLI once so that it renews the token in the credentials file. True on exit status 0.
bool renovar_token_cmd(const std::string& linea = COMANDO_RENOVAR,
                       std::chrono::milliseconds limite = std::chrono::seconds(120));

} // namespace tessaro
