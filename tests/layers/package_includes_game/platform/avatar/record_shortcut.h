#pragma once
// The avatar package reaching into the game's avatar record: the layer check refuses it.
#include "platform/avatar/dna.h"
#include "avatar/avatar_definition.h"
