#pragma once
// Bridges a scene control (a slider, say) to one DNA value of the customised avatar.

#include <string>

#include "platform/avatar/customisation.h"
#include "platform/component.h"

namespace kelo {

class KeloDnaTweaker final : public Component {
    KELO_COMPONENT(KeloDnaTweaker)
public:
    std::string dnaToTweak;                  // one of the humanoid DNA names; set in the scene
    Ref<CustomisationController> customizer;  // set in the scene

    // Sends the value, unclamped, to the customisation controller as the DNA value named
    // dnaToTweak; without a name or a controller it does nothing.
    void TweakDNA(float newValue);
};

}  // namespace kelo
