/*
 * Forwards a scene control's value to one named DNA setting.
 */
#include "bodyshape/kelo_dna_tweaker.h"

namespace kelo {

void KeloDnaTweaker::TweakDNA(float newValue) {
    if (dnaToTweak.empty() || !customizer) return;
    customizer->setDna(dnaToTweak, newValue);
}

}  // namespace kelo
