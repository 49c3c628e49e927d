#pragma once
// The engine core reaching into the avatar package: the layer check refuses it.
#include "platform/math.h"
#include "platform/avatar/dna.h"
