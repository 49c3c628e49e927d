#pragma once
// The headless animator records the play requests of the animators a test watches. Animators
// nobody watches record nothing, so playing allocates nothing.

#include <string>
#include <vector>

#include "platform/animator.h"

namespace kelo {

// One play request of a watched animator.
struct PlayRecord {
    std::string state;
    int layer;
    bool restarted;  // false when the state was already playing and continued
};

class AnimatorRecording {
public:
    // Records this animator's play requests from now on (those recorded so far stay).
    static void watch(const Animator& animator);
    // The play requests recorded for this animator, oldest first; none when it is not watched.
    static const std::vector<PlayRecord>& records(const Animator& animator);
    static void clear(const Animator& animator);
};

}  // namespace kelo
