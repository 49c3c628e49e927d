#pragma once
// Rendering and audio: renderers and what the game reads and changes on them.

#include <vector>

#include "platform/scene.h"

namespace kelo {

// Anything that draws; the game only switches it on and off.
class Renderer : public Component {
public:
    bool rendererEnabled = true;
};

// A mesh deformed by bones; the bone list order is the order of the mesh's bone weights.
class SkinnedMeshRenderer final : public Renderer {
    KELO_COMPONENT(SkinnedMeshRenderer)
public:
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
};

}  // namespace kelo
