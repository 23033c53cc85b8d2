#ifndef QUARROW_FUZZ_CHECK_H_
#define QUARROW_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace quarrow::fuzz {

// A broken property is a finding: say which, then abort so that both
// libFuzzer and the replay test stop on this input.
inline void require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
  }
}

}  // namespace quarrow::fuzz

#endif  // QUARROW_FUZZ_CHECK_H_
