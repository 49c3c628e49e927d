#pragma once
// The avatar world as a test fixture.

#include <gtest/gtest.h>

#include <memory>

#include "platform/avatar/asset_index.h"
#include "tests/support/avatar_world.h"

namespace kelo::testing {

class AvatarScene : public ::testing::Test, public AvatarWorld {
protected:
    // Fixtures built on this one call these from their own.
    void SetUp() override {}
    void TearDown() override {}

    static std::shared_ptr<const TextRecipe> recipe(const char* name) {
        auto found = AssetIndex::instance().get<WardrobeRecipe>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
};

}  // namespace kelo::testing
