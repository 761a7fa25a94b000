// The fixture of every reliability test: the applet running, and the size of the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "tests/reliability/AppletRig.h"

// The value of the environment variable when it is set, else the short run's.
inline uint64_t RunSize(const char* variable, uint64_t shortRun) {
  const char* value = std::getenv(variable);
  return value && *value ? std::strtoull(value, nullptr, 10) : shortRun;
}

class RigTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(rig.Start(error)) << error;
  }

  AppletRig rig;
};
