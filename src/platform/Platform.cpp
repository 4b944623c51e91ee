#include "platform/Platform.h"

#include <atomic>

#include "platform/HeadlessBackend.h"

namespace {
// Never destroyed: a sound library freed by a static destructor at the
// program's exit still closes its audio device through here, possibly after
// a static holder would have gone. A platform left installed at exit is not
// destroyed either; the program uninstalls its own.
std::unique_ptr<TPlatform>& Installed() {
    static auto* platform = new std::unique_ptr<TPlatform>();
    return *platform;
}
}  // namespace

TPlatform& Platform() {
    std::unique_ptr<TPlatform>& p = Installed();
    if (!p) p = std::make_unique<THeadlessPlatform>();
    return *p;
}

void SetPlatform(std::unique_ptr<TPlatform> platform) {
    std::unique_ptr<TPlatform>& p = Installed();
    p.reset();  // the old one goes first: only one window system at a time
    p = std::move(platform);
}

TAudioDeviceId NewAudioDeviceId() {
    static std::atomic<TAudioDeviceId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
