#pragma once
// A ready-made avatar record for demonstrations and checks.

#include "avatar/avatar_definition.h"

namespace kelo {

// The game's example avatar: race "HumanFemale" wearing "FemaleShirt01" and "FemaleLongHair01";
// skin (224, 176, 144); hair channel 0 (64, 32, 16) and channel 2 black with an additive
// (16, 16, 16, 128); DNA headSize 0.9 and height −0.5. Its compressed text with "|" is
// "AA*|R:HumanFemale|W:FemaleShirt01,FemaleLongHair01,|C:Skin,1=0,FFE0B090;|
// C:Hair,3=0,FF402010;2,FF000000,80101010;|D:headSize=2328;height=FFFFEC78;|".
AvatarDefinition exampleDefinition();

}  // namespace kelo
