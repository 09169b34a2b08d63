// The backends the toolkit can start, for Backend::Current() to choose from.
// Private to the toolkit: programs reach the backend through Backend::Current().
#pragma once

#include <memory>

#include "toolkit/backend.h"

namespace toolkit {

// SDL2 windows on the display (sdl_backend.cc). Null when the library cannot
// be loaded or its video subsystem does not start; the reason is on stderr.
std::unique_ptr<Backend> CreateSdlBackend();

// Windows as images in memory only (headless_backend.cc). Never null.
std::unique_ptr<Backend> CreateHeadlessBackend();

}  // namespace toolkit
