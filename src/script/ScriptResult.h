// Where a decision handed out of the interpreter lands: the result byte of
// one indent level of one interpreter frame. The battle, the shop, the
// choices and the inn offer write their outcome there later, often frames
// afterwards; by then the frame may have ended (F10, an end of the event,
// a game reset) or its byte table may have grown. The target therefore
// names the frame's table and the byte's index rather than an address: once
// the frame is gone a write goes nowhere and a read gives the caller's
// fallback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TQorResultTarget {
  public:
    TQorResultTarget() = default;
    TQorResultTarget(std::weak_ptr<std::vector<uint8_t>> block, int32_t index)
        : FBlock(std::move(block)), FIndex(index) {}

    // The frame still lives and its table holds the byte.
    bool IsSet() const {
        const auto block = FBlock.lock();
        return block && FIndex >= 0 && static_cast<size_t>(FIndex) < block->size();
    }
    // A frame's table was named, whether or not that frame still lives:
    // tells a decision whose frame has ended from one that was never given
    // a byte.
    bool IsNamed() const {
        const std::weak_ptr<std::vector<uint8_t>> none;
        return FBlock.owner_before(none) || none.owner_before(FBlock);
    }
    // Nothing once the frame is gone.
    void Write(uint8_t value) const {
        if (const auto block = FBlock.lock()) {
            if (FIndex >= 0 && static_cast<size_t>(FIndex) < block->size())
                (*block)[static_cast<size_t>(FIndex)] = value;
        }
    }
    // The byte, or `fallback` once the frame is gone.
    uint8_t Read(uint8_t fallback) const {
        if (const auto block = FBlock.lock()) {
            if (FIndex >= 0 && static_cast<size_t>(FIndex) < block->size())
                return (*block)[static_cast<size_t>(FIndex)];
        }
        return fallback;
    }
    void Reset() {
        FBlock.reset();
        FIndex = -1;
    }

  private:
    std::weak_ptr<std::vector<uint8_t>> FBlock;
    int32_t FIndex = -1;
};
