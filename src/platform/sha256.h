#ifndef QUARROW_PLATFORM_SHA256_H_
#define QUARROW_PLATFORM_SHA256_H_

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace quarrow::platform {

// SHA-256 from the platform's cryptography (libcrypto on POSIX, CNG on
// Windows), fed in pieces so that no file has to fit in memory.
class Sha256 {
 public:
  static constexpr std::size_t kDigestSize = 32;
  using Digest = std::array<unsigned char, kDigestSize>;

  // Throws std::runtime_error when the platform offers no SHA-256.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t size);
  // The digest of everything since construction or the last finish(); the
  // next update() starts a new one.
  Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A digest as lower-case hex, two digits a byte.
inline std::string hexDigest(const Sha256::Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (unsigned char byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace quarrow::platform

#endif  // QUARROW_PLATFORM_SHA256_H_
