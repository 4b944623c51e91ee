// The real platform on SDL2: one window with a renderer, a streaming 5-6-5
// texture for the board, desktop full screen with nearest-neighbour scaling
// of the logical picture, timers on threads of their own, the raw input
// devices kept in atomics that the main thread's event pump updates, and
// audio output on SDL's audio devices (SdlAudio.h).
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

// Starts SDL's video (the driver SDL_VIDEODRIVER names, else SDL's choice)
// and the joystick (optional). Raises EDirectDrawError
// DDERR_NODIRECTDRAWSUPPORT when there is no video, with SDL's reason on
// stderr. Only one may exist at a time.
std::unique_ptr<TPlatform> CreateSdlPlatform();

// Whether an OpenGL driver of that name draws with the processor (Mesa's
// llvmpipe, softpipe and swrast): there SDL's software renderer is faster.
bool IsSoftwareRasterizer(const std::string& glRendererName);

// Whether the machine has a graphics device that OpenGL could draw with.
bool HasGraphicsDevice();
