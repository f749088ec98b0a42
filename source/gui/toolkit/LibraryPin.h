#pragma once

namespace mbfx::gui
{

// Keeps the library that holds this code mapped until the process ends, however often its host
// unloads it: for a thread that is left running in its code. Once is enough; later calls only
// take another hold. True when it is pinned.
bool pinThisLibrary();

} // namespace mbfx::gui
