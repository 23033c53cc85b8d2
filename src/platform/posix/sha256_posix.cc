/*
 * Computes SHA-256 through OpenSSL's EVP digest interface, keeping one context that finish()
 * reinitialises so a single Sha256 object can hash several inputs in turn.
 */
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace quarrow::platform {
namespace {

constexpr char kNoHash[] = "SHA-256 is not available";

}  // namespace

struct Sha256::State {
  struct Freer {
    void operator()(EVP_MD_CTX* owned) const { EVP_MD_CTX_free(owned); }
  };
  std::unique_ptr<EVP_MD_CTX, Freer> context{EVP_MD_CTX_new()};

  // Called by the constructor and after each finish(); throws when the context could not be
  // allocated or SHA-256 cannot be initialised.
  void start() {
    if (!context ||
        EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error(kNoHash);
    }
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->start();
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(state_->context.get(), data, size) != 1) {
    throw std::runtime_error(kNoHash);
  }
}

Sha256::Digest Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  // A reported length other than 32 counts as failure too, so a returned digest has every byte
  // filled.
  if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1 ||
      length != kDigestSize) {
    throw std::runtime_error(kNoHash);
  }
  state_->start();
  return digest;
}

}  // namespace quarrow::platform
