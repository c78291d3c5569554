#pragma once
// Failures of OpenSSL brought about for real, in this process, while an
// instance lives: the code under test meets them through the library itself.
#include <openssl/types.h>

namespace cdk::test {

// Every digest fetch fails, as under a restricted provider (nothing of the
// default provider carries "fips=yes").
class DigestsUnavailable {
 public:
  DigestsUnavailable();
  ~DigestsUnavailable();
  DigestsUnavailable(const DigestsUnavailable&) = delete;
  DigestsUnavailable& operator=(const DigestsUnavailable&) = delete;
};

// RAND_bytes fails on every thread.
class RandomGeneratorFails {
 public:
  RandomGeneratorFails();
  ~RandomGeneratorFails();
  RandomGeneratorFails(const RandomGeneratorFails&) = delete;
  RandomGeneratorFails& operator=(const RandomGeneratorFails&) = delete;

 private:
  const RAND_METHOD* previous_;
};

}  // namespace cdk::test
