#pragma once
// The key pair of the end-to-end update test, made from a fixed seed so that the test
// program (which holds the public half) and the test (which signs) agree. It signs
// nothing outside the tests.
#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velmorin::updater::testing {

struct E2eKeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
};

inline E2eKeyPair e2eKeyPair() {
  static constexpr std::array<unsigned char, crypto_sign_SEEDBYTES> seed = {
      'v', 'e', 'l', 'm', 'o', 'r', 'i', 'n', '-', 'e', '2', 'e', '-', 'u', 'p', 'd',
      'a', 't', 'e', '-', 't', 'e', 's', 't', '-', 'o', 'n', 'l', 'y', '-', 'k', 'y'};
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  E2eKeyPair keys;
  crypto_sign_seed_keypair(keys.pub.data(), keys.secret.data(), seed.data());
  return keys;
}

}  // namespace velmorin::updater::testing
