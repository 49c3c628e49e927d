/*
 * Checks that Pcg32 repeats a fixed sequence, keeps draws inside the requested range and spreads
 * them evenly. The uniformity tests sort 60000 draws into six bins and pass the counts to
 * chiSquare, whose result must stay below the critical value. One draws through
 * KeloCrowdRandomSet::Apply, the other straight from the generator, both with fixed seeds.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "crowd/kelo_crowd_random_set.h"
#include "platform/random.h"
#include "platform/world.h"
#include "tests/crowd/crowd_test_support.h"

namespace kelo {
namespace {

TEST(Pcg32, GivesThePublishedSequenceOnEveryMachine) {
    // The reference generator's own demonstration: seed 42, stream 54.
    Pcg32 random(42, 54);
    const std::vector<uint32_t> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    std::vector<uint32_t> drawn;
    for (size_t i = 0; i < expected.size(); ++i) drawn.push_back(random.next());
    EXPECT_EQ(drawn, expected);
    random.setSeed(42, 54);
    EXPECT_EQ(random.next(), expected[0]);
}

TEST(Pcg32, RangesStayWithinTheirBoundsAndRefuseNoChoice) {
    Pcg32 random(7);
    for (int i = 0; i < 1000; ++i) {
        const int k = random.range(3);
        EXPECT_TRUE(k >= 0 && k < 3);
        const float f = random.range(0.05f, 0.25f);
        EXPECT_TRUE(f >= 0.05f && f <= 0.25f) << f;
        // The bounds run from high to low here, and the draw must still land between them.
        const float reversed = random.range(1.0f, -1.0f);
        EXPECT_TRUE(reversed >= -1.0f && reversed <= 1.0f) << reversed;
    }
    EXPECT_EQ(random.range(1), 0);
    EXPECT_EQ(random.range(0.5f, 0.5f), 0.5f);
    EXPECT_THROW(random.range(0), ConfigurationError);
    EXPECT_THROW(random.range(-2), ConfigurationError);
}

// Chi-square goodness of fit against the uniform distribution: the statistic stays below the
// critical value of 5 degrees of freedom (6 bins) at significance 0.001. A sound source exceeds
// it for one seed in a thousand; one that favours a bin by 5% exceeds it (about 30) every time.
constexpr double kChiSquareCritical5Dof = 20.515;
constexpr int kBins = 6;
constexpr int kDraws = 60000;

double chiSquare(const std::array<int, kBins>& counts) {
    // Each bin expects 60000 / 6 = 10000 draws. One bin at 10500 and another at 9500 would add 25
    // each, a sum of 50.
    const double expected = double(kDraws) / kBins;
    double sum = 0;
    for (int c : counts) sum += (c - expected) * (c - expected) / expected;
    return sum;
}

TEST(CrowdUniformity, EveryAlternativeIsPickedEquallyOften) {
    World world;
    auto& data = world.createObject("Member").addComponent<AvatarData>();
    data.recipe = std::make_shared<AvatarRecipe>();
    KeloCrowdRandomSet set;
    CrowdSlotElement element;
    for (int i = 0; i < kBins; ++i) element.possibleSlots.push_back(testing::slotOf("Slot" + std::to_string(i)));
    set.data.slotElements = {element};
    testing::AnyNameLibraries libraries;
    Pcg32 random(2024);

    std::array<int, kBins> counts{};
    for (int i = 0; i < kDraws; ++i) {
        // The same recipe goes into each call and slot 0 is read afterwards, so a pick appended
        // behind older ones would go uncounted.
        KeloCrowdRandomSet::Apply(data, set, Color::white(), Color::white(), Color::clear(), {}, libraries, libraries, random);
        ++counts[size_t(data.recipe->slots[0]->asset->slotName.back() - '0')];
    }
    EXPECT_LT(chiSquare(counts), kChiSquareCritical5Dof);
}

TEST(CrowdUniformity, FloatDrawsFillTheirRangeEvenly) {
    Pcg32 random(99);
    std::array<int, kBins> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const float f = random.range(0.1f, 0.3f);
        // A draw at the upper bound can compute bin 6, one past the array, so min keeps it in bin
        // 5. A draw near 0.2 gives about 3.
        ++counts[size_t(std::min(kBins - 1, int((f - 0.1f) / 0.2f * kBins)))];
    }
    EXPECT_LT(chiSquare(counts), kChiSquareCritical5Dof);
}

}  // namespace
}  // namespace kelo
