// Names parameterised tests by their case's `name`, so ctest lists readable, stable names
// instead of the bytes of the parameter.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testnames {

struct ByName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

}  // namespace testnames
