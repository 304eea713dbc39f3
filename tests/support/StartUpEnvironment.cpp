// Test programs that read page bodies or make components through the
// factories add this file: every test then runs with the framework
// started, as a host's book is.
#include "book/KXStartUp.h"

#include <gtest/gtest.h>

namespace {

class StartUpEnvironment : public ::testing::Environment {
public:
    void SetUp() override { KXStartUp::run(); }
};

[[maybe_unused]] ::testing::Environment* const kStartUp =
    ::testing::AddGlobalTestEnvironment(new StartUpEnvironment);

} // namespace
