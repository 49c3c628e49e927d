#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "motion/jiggle_regions.h"
#include "tests/support/avatar_world.h"

namespace kelo {
namespace {

// Where the body is at time t: still for half a second, then it slides 0.4 m sideways and
// 0.1 m down over 0.4 s with an eased start and stop, then stands still again.
Vector3 bodyAt(double t) {
    const double u = std::clamp((t - 0.5) / 0.4, 0.0, 1.0);
    const double eased = u * u * (3 - 2 * u);
    return {float(0.4 * eased), float(-0.1 * eased), 0};
}

// How far the left breast's dynamic point lags behind its target, read from the bone's stretch
// along its axis, at the end of every frame of a three-second run at `fps`.
std::vector<float> breastLag(float fps, bool fixedRate) {
    testing::AvatarWorld scene;
    AvatarComponent& avatar = scene.addAvatar("HumanFemale");
    auto& breasts = avatar.sceneObject().addComponent<Kelo_JiggleBreasts>();
    breasts.simulationRate.fixedRate = fixedRate;
    const int frames = int(std::lround(3.0 * fps));
    std::vector<float> lag;
    for (int i = 0; i < frames; ++i) {
        avatar.transform().setPosition(bodyAt(double(i + 1) / fps));
        scene.world.step(1 / fps);
        const JiggleElement& e = breasts._jigglers.at(0);
        lag.push_back((e.Bone->localScale().z / e.AnatomyScaleFactor - 1) / e.FrontStretch);
    }
    return lag;
}

// The largest difference from the 60 fps curve over every frame of the run from the start of
// the movement on, as a share of how far the 60 fps curve swings in that time. Between two
// 60 fps frames the curve is read along the straight line that joins them.
float deviationFrom60(const std::vector<float>& reference, const std::vector<float>& run, float fps) {
    const size_t moving = 30;  // the 60 fps frame at which the body starts to move
    const auto [low, high] = std::minmax_element(reference.begin() + moving, reference.end());
    const float swing = *high - *low;
    float worst = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        const double at = double(i + 1) * 60.0 / fps - 1;  // in 60 fps frames, from the first
        if (at < double(moving) || at > double(reference.size() - 1)) continue;
        const size_t before = size_t(std::floor(at));
        const size_t after = std::min(before + 1, reference.size() - 1);
        const float share = float(at - double(before));
        const float expected = reference[before] + (reference[after] - reference[before]) * share;
        worst = std::max(worst, std::fabs(run[i] - expected));
    }
    return worst / swing;
}

TEST(JiggleFrameRate, AFixedSimulationRateLooksTheSameAtEveryFrameRate) {
    const std::vector<float> reference = breastLag(60, false);
    const std::vector<float> fixedAt60 = breastLag(60, true);
    ASSERT_EQ(fixedAt60.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) ASSERT_NEAR(fixedAt60[i], reference[i], 1e-5f) << i;

    for (float fps : {30.0f, 90.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        const float fixed = deviationFrom60(reference, breastLag(fps, true), fps);
        const float perFrame = deviationFrom60(reference, breastLag(fps, false), fps);
        std::printf("%5.0f fps: %4.1f%% from the 60 fps curve with a fixed rate, %5.1f%% stepping once per frame\n",
                    double(fps), double(fixed * 100), double(perFrame * 100));
        EXPECT_LT(fixed, 0.05f);
        EXPECT_GT(perFrame, 0.25f);  // what the setting mends
    }
}

}  // namespace
}  // namespace kelo
