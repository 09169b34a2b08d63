// SDL2, loaded when the windowed backend starts rather than with the program:
// a headless run never maps it. The entries the backend calls are looked up
// once; the table lives for the rest of the process.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

namespace toolkit {

#define ORLU_SDL_ENTRIES(X)  \
  X(Init)                    \
  X(Quit)                    \
  X(GetError)                \
  X(SetHint)                 \
  X(free)                    \
  X(GetCurrentVideoDriver)   \
  X(GetCurrentDisplayMode)   \
  X(CreateWindow)            \
  X(DestroyWindow)           \
  X(GetWindowID)             \
  X(GetWindowFlags)          \
  X(GetWindowWMInfo)         \
  X(GetWindowSurface)        \
  X(UpdateWindowSurface)     \
  X(ConvertPixels)           \
  X(SetWindowTitle)          \
  X(SetWindowPosition)       \
  X(SetWindowSize)           \
  X(ShowWindow)              \
  X(HideWindow)              \
  X(RaiseWindow)             \
  X(MinimizeWindow)          \
  X(RestoreWindow)           \
  X(GetKeyboardFocus)        \
  X(GetModState)             \
  X(GetMouseState)           \
  X(GetGlobalMouseState)     \
  X(StartTextInput)          \
  X(StopTextInput)           \
  X(SetTextInputRect)        \
  X(ClearComposition)        \
  X(GetClipboardText)        \
  X(SetClipboardText)        \
  X(RegisterEvents)          \
  X(PushEvent)               \
  X(PollEvent)               \
  X(WaitEvent)               \
  X(WaitEventTimeout)

struct SdlLibrary {
// `name` is the member's own name here, which no parentheses may enclose.
#define ORLU_SDL_DECLARE_ENTRY(name) \
  decltype(&::SDL_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
  ORLU_SDL_ENTRIES(ORLU_SDL_DECLARE_ENTRY)
#undef ORLU_SDL_DECLARE_ENTRY
};

// The table, loaded on the first call (from any thread, once). Null when the
// library cannot be loaded or lacks an entry; the reason is then on stderr.
const SdlLibrary* LoadSdlLibrary();

// The loaded table; only after LoadSdlLibrary gave one.
const SdlLibrary& Sdl();

}  // namespace toolkit
