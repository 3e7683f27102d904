#pragma once
// One fuzz target per fuzz/<name>_fuzz.cpp, written as
//
//   PANROLL_FUZZ_TARGET(name) { ...use data, size...; return 0; }
//
// Built with libFuzzer (the fuzz preset) it is the target's LLVMFuzzerTestOneInput; in the
// normal test suite it is registered by name, and tests/fuzz runs every input kept in
// fuzz/corpus/<name>/ through it. A target traps on a broken invariant, so that both the
// fuzzer and the tests see it as a crash.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fuzzing {

using Target = int (*)(const uint8_t* data, size_t size);

inline std::map<std::string, Target>& targets() {
  static std::map<std::string, Target> all;
  return all;
}
inline bool registerTarget(const char* name, Target target) {
  targets()[name] = target;
  return true;
}

[[noreturn]] inline void invariantBroken() {
  __builtin_trap();
}

}  // namespace fuzzing

#ifdef PANROLL_LIBFUZZER
#define PANROLL_FUZZ_TARGET(name) \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define PANROLL_FUZZ_TARGET(name)                           \
  static int fuzz_##name(const uint8_t* data, size_t size); \
  [[maybe_unused]] static const bool registered_##name =    \
      fuzzing::registerTarget(#name, &fuzz_##name);         \
  static int fuzz_##name(const uint8_t* data, size_t size)
#endif
