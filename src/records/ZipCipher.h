// Traditional PKWARE zip encryption of one entry's data, as every zip reader knows it. The key
// update is a table lookup inline per byte: a library call per byte would cost more than the
// deflating does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

namespace cbx::records {

inline constexpr std::size_t kZipCipherHeaderBytes = 12;
// The general purpose flag of an entry enciphered this way.
inline constexpr std::uint16_t kZipEncryptedFlag = 1;

// The CRC-32 table the cipher's key update looks bytes up in.
inline constexpr std::array<std::uint32_t, 256> kZipCrcTable = [] {
  constexpr std::uint32_t kPolynomial = 0xEDB88320u;
  constexpr unsigned kBitsPerByte = 8;
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (unsigned k = 0; k < kBitsPerByte; ++k) c = (c & 1u) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

class ZipCipher {
 public:
  explicit ZipCipher(std::string_view password) {
    for (const char c : password) Update(static_cast<unsigned char>(c));
  }

  // The 12 bytes that open the entry's data: random, but for the last, the top byte of the
  // data's CRC, against which readers check the password.
  std::array<unsigned char, kZipCipherHeaderBytes> Header(std::uint32_t crc, std::random_device& random) {
    std::array<unsigned char, kZipCipherHeaderBytes> header{};
    for (std::size_t i = 0; i + 1 < header.size(); ++i) header[i] = static_cast<unsigned char>(random());
    header.back() = static_cast<unsigned char>(crc >> kTopByteShift);
    Encipher(header.data(), header.size());
    return header;
  }

  void Encipher(unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char key = KeyByte();
      Update(data[i]);
      data[i] ^= key;
    }
  }

 private:
  static constexpr std::uint32_t kKeyMultiplier = 134775813u;
  static constexpr std::uint32_t kByteMask = 0xFFu;
  static constexpr std::uint32_t kKeyWordMask = 0xFFFFu;
  static constexpr unsigned kByteBits = 8;
  static constexpr unsigned kTopByteShift = 24;

  static std::uint32_t Crc(std::uint32_t crc, unsigned char byte) {
    return kZipCrcTable[(crc ^ byte) & kByteMask] ^ (crc >> kByteBits);
  }
  void Update(unsigned char byte) {
    keys_[0] = Crc(keys_[0], byte);
    keys_[1] = (keys_[1] + (keys_[0] & kByteMask)) * kKeyMultiplier + 1;
    keys_[2] = Crc(keys_[2], static_cast<unsigned char>(keys_[1] >> kTopByteShift));
  }
  unsigned char KeyByte() const {
    const std::uint32_t t = (keys_[2] & kKeyWordMask) | 2u;
    return static_cast<unsigned char>((t * (t ^ 1u)) >> kByteBits);
  }

  std::array<std::uint32_t, 3> keys_{0x12345678u, 0x23456789u, 0x34567890u};
};

}  // namespace cbx::records
