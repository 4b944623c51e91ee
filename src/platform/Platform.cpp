#include "platform/Platform.h"

#include <atomic>

#include "platform/HeadlessBackend.h"

namespace {
std::unique_ptr<TPlatform>& Installed() {
    static std::unique_ptr<TPlatform> platform;
    return platform;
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
