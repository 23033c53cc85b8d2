// Computes SHA-256 through the Windows CNG calls. State owns the algorithm provider and one hash
// object; update feeds bytes in, and finish takes the digest and opens a fresh hash object, so the
// same Sha256 can start over. Any refused call throws std::runtime_error.
#define NOMINMAX 1
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/sha256.h"

namespace quarrow::platform {
namespace {

constexpr char kNoHash[] = "SHA-256 is not available";

// NTSTATUS values for success and information are non-negative; warnings and errors are negative.
bool succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;

  State() {
    if (!succeeded(BCryptOpenAlgorithmProvider(
            &algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      throw std::runtime_error(kNoHash);
    }
    start();
  }
  ~State() {
    if (hash != nullptr) {
      BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  void start() {
    if (!succeeded(
            BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
      // Null tells the destructor there is no hash object to destroy.
      hash = nullptr;
      throw std::runtime_error(kNoHash);
    }
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  // The call counts in 32 bits.
  while (size > 0) {
    // Each piece is at most the ULONG maximum: 5 GiB goes as 4294967295 bytes and then the
    // remaining 1073741825.
    auto piece = static_cast<ULONG>(
        std::min<std::size_t>(size, std::numeric_limits<ULONG>::max()));
    if (!succeeded(BCryptHashData(state_->hash, bytes, piece, 0))) {
      throw std::runtime_error(kNoHash);
    }
    bytes += piece;
    size -= piece;
  }
}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  bool done =
      succeeded(BCryptFinishHash(state_->hash, digest.data(), kDigestSize, 0));
  // Destroyed before the outcome is checked, so a failure still leaves hash null and nothing for
  // the destructor to destroy twice.
  BCryptDestroyHash(state_->hash);
  state_->hash = nullptr;
  if (!done) {
    throw std::runtime_error(kNoHash);
  }
  state_->start();
  return digest;
}

}  // namespace quarrow::platform
