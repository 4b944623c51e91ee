#include "world/EventScripter.h"

TEventScripterFactory EventScripterFactory = nullptr;

std::unique_ptr<TQorgEventScripter> CreateEventScripter() {
    if (EventScripterFactory != nullptr) return EventScripterFactory();
    return std::make_unique<TQorgIdleScripter>();
}

void TQorgIdleScripter::SaveToStream(TStream& stream) {
    // Chunk 1, the frame stack, holding a list of no frames; then the end.
    WriteBerInt(stream, 1);
    WriteBerInt(stream, 1);
    WriteBerInt(stream, 0);
    WriteBerInt(stream, 0);
}

void TQorgIdleScripter::LoadFromStream(TStream& stream) {
    // Skips to the record's end (the owner hands over exactly the chunk's
    // bytes) without keeping any of it.
    stream.Seek(0, TSeekOrigin::soEnd);
}
