#pragma once
// The settings of the build that the game branches on. The headless engine lets tests switch
// them freely, so both sides of every such branch are tested in one build; a port answers them
// from its own build. Every flag is process-wide and survives scene loads.

namespace kelo {

struct EngineFlags {
    bool developmentBuild = true;  // also called the debug build
    bool editor = false;           // gizmo, reset and error-check hooks run only here
    bool runningGame = true;       // playing, as opposed to editing or previewing
    bool android = false;          // the build targets Android devices
};

EngineFlags& engineFlags();

}  // namespace kelo
