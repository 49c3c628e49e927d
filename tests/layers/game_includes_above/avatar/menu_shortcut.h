#pragma once
// The avatar record reaching up into the HUD: the layer check refuses it.
#include "assets/asset_loader.h"
#include "hud/phone.h"
