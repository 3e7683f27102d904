// The inputs that once crashed, hung or misbehaved, kept in fuzz/corpus/<target>/, run
// through their fuzz targets in every build of the suite (a target traps on failure).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_target.h"

namespace {

TEST(FuzzCorpus, EveryKeptInputPassesItsTarget) {
  const std::filesystem::path corpus = PANROLL_FUZZ_CORPUS;
  int inputs = 0;
  for (auto& folder : std::filesystem::directory_iterator(corpus)) {
    std::string name = folder.path().filename().string();
    auto target = fuzzing::targets().find(name);
    ASSERT_NE(target, fuzzing::targets().end()) << "no fuzz target named " << name;
    for (auto& file : std::filesystem::directory_iterator(folder.path())) {
      SCOPED_TRACE(file.path().string());
      std::ifstream in(file.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(target->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++inputs;
    }
  }
  EXPECT_GE(inputs, 10);
}

}  // namespace
