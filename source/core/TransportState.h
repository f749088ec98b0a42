#pragma once

#include <atomic>

namespace mbfx::core
{

// The host's play position as the main engine last read it, for nodes that align their clock
// with the host. The main engine owns it and writes it once per block; nodes only read it.
struct TransportState
{
    // Host position in quarter notes while playing, -1 while not.
    std::atomic<float> playPosition { 0.0f };
};

} // namespace mbfx::core
