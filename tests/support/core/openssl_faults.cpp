// The legacy random method is the one way left to make RAND_bytes fail.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "support/core/openssl_faults.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace cdk::test {
namespace {

// OpenSSL reads 1 as success, so 0 reports failure; the buffer stays unwritten.
int fail_bytes(unsigned char*, int) { return 0; }
int fail_status() { return 0; }

// Needs static storage, because OpenSSL keeps the pointer rather than a copy of the table.
const RAND_METHOD kFailingRandom = {
    nullptr, fail_bytes, nullptr, nullptr, fail_bytes, fail_status,
};

}  // namespace

DigestsUnavailable::DigestsUnavailable() {
  if (EVP_set_default_properties(nullptr, "fips=yes") != 1) throw std::runtime_error("cannot restrict digests");
}
DigestsUnavailable::~DigestsUnavailable() { EVP_set_default_properties(nullptr, ""); }

// The current method is saved in the initializer, before the body replaces it, so the destructor
// can put it back.
RandomGeneratorFails::RandomGeneratorFails() : previous_(RAND_get_rand_method()) {
  if (RAND_set_rand_method(&kFailingRandom) != 1) throw std::runtime_error("cannot replace the random method");
}
RandomGeneratorFails::~RandomGeneratorFails() { RAND_set_rand_method(previous_); }

}  // namespace cdk::test
