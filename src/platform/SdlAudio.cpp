#include "platform/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

// The audio layer loads the system's sound library by name at run time, so
// the same copy is loaded here first and given a handler that drops its
// messages. It stays loaded for the rest of the run.
static void DropSoundMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietSystemSoundLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (lib == nullptr) return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"));
        if (set) set(&DropSoundMessage);
    });
}

struct TSdlAudio::TDevice {
    SDL_AudioDeviceID Sdl = 0;
    int32_t Channels = 2;
    TAudioCallback Callback;

    static void Fill(void* self, Uint8* stream, int len) {
        auto* d = static_cast<TDevice*>(self);
        const int32_t frames = len / static_cast<int>(sizeof(float) * size_t(d->Channels));
        d->Callback(reinterpret_cast<float*>(stream), frames);
        // A stream that is not a whole number of frames keeps its tail silent.
        const int used = frames * d->Channels * static_cast<int>(sizeof(float));
        if (used < len) std::memset(stream + used, 0, size_t(len - used));
    }
};

TSdlAudio::TSdlAudio() = default;

TSdlAudio::~TSdlAudio() {
    std::map<TAudioDeviceId, std::shared_ptr<TDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        devices.swap(FDevices);
    }
    for (auto& [id, d] : devices) {
        SDL_CloseAudioDevice(d->Sdl);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

TAudioDeviceId TSdlAudio::Open(const TAudioFormat& format, TAudioCallback callback,
                               std::string* failure) {
    auto fail = [failure](const char* why) -> TAudioDeviceId {
        if (failure) *failure = why != nullptr && *why != 0 ? why : "no reason given";
        return 0;
    };
    if (!callback || format.SampleRate <= 0 || format.Channels <= 0 || format.Channels > 8)
        return fail("unusable audio format");
    QuietSystemSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    auto device = std::make_shared<TDevice>();
    device->Channels = format.Channels;
    device->Callback = std::move(callback);
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = format.SampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(format.Channels);
    want.samples = 1024;
    want.callback = &TDevice::Fill;
    want.userdata = device.get();
    device->Sdl = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device->Sdl == 0) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why.c_str());
    }
    const TAudioDeviceId id = NewAudioDeviceId();
    std::lock_guard<std::mutex> lock(FMutex);
    FDevices.emplace(id, std::move(device));
    return id;
}

void TSdlAudio::Pause(TAudioDeviceId id, bool paused) {
    std::shared_ptr<TDevice> device;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        auto it = FDevices.find(id);
        if (it == FDevices.end()) return;
        device = it->second;
    }
    // Pausing waits for a running callback too.
    SDL_PauseAudioDevice(device->Sdl, paused ? 1 : 0);
}

void TSdlAudio::Close(TAudioDeviceId id) {
    std::shared_ptr<TDevice> device;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        auto it = FDevices.find(id);
        if (it == FDevices.end()) return;
        device = std::move(it->second);
        FDevices.erase(it);
    }
    // Closing waits for a running callback, which may wait on its owner's
    // lock: never under ours.
    SDL_CloseAudioDevice(device->Sdl);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
