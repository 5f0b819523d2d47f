#pragma once
// The developer preview tools stage screens through the screens' own members. A class that a tool
// must reach names this template its friend ("template <class> friend struct PreviewReach;"), and
// each tool reaches it through a specialisation of its own, so no tool can touch what another
// tool's specialisation does not spell out and the game's own code cannot reach it at all.
namespace kadi {

template <class Tool>
struct PreviewReach;

}  // namespace kadi
