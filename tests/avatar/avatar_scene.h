#pragma once
// The avatar scene lives in tests/support/ now; this name stays for tests written before.
#include "tests/support/avatar_scene.h"
