// Audio output on SDL audio devices, for the SDL backend (and for tests that
// want a real device behind another platform): each device pulls its frames
// through the platform's callback on SDL's audio thread for it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Platform.h"

// The system's sound library prints every failed attempt to open a device
// on stderr, several lines each time; the player says it in one line of its
// own. Called before an audio device is opened.
void QuietSystemSoundLibrary();

class TSdlAudio {
  public:
    TSdlAudio();
    // Closes every device still open.
    ~TSdlAudio();
    TSdlAudio(const TSdlAudio&) = delete;
    TSdlAudio& operator=(const TSdlAudio&) = delete;

    // As TPlatform's audio members: the device SDL_AUDIODRIVER names (else
    // SDL's choice) in exactly `format`, SDL converting for the hardware.
    TAudioDeviceId Open(const TAudioFormat& format, TAudioCallback callback, std::string* failure);
    void Pause(TAudioDeviceId id, bool paused);
    void Close(TAudioDeviceId id);

  private:
    struct TDevice;
    std::mutex FMutex;  // the map, never held while SDL waits for a callback
    std::map<TAudioDeviceId, std::shared_ptr<TDevice>> FDevices;
};
