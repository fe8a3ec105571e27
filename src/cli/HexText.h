// Numbers as the terminal prints them: "0x" and upper-case hex digits, zero-padded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cbx::cli {

inline std::string Hex(std::uint32_t value, int digits = 2) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(value));
  return buffer;
}

}  // namespace cbx::cli
