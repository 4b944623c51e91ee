// The interpreter that a map event's parallel page and every common event
// own, seen from their side: they start it on their script, give it one
// pass a frame and keep its record inside theirs. The interpreter itself is
// built elsewhere and plugs in through EventScripterFactory; until it does,
// every owner gets an interpreter that never runs, which is what a fresh
// game shows before any parallel script was started.
#pragma once

#include <cstdint>
#include <memory>

#include "data/Catalog.h"
#include "data/QD_Event.h"

class TQorgEventScripter : public TCatalogBaseItem {
  public:
    // Drops every frame and every wait. Owners call it when their page
    // changes, which can happen from inside the interpreter's own Update (a
    // command that sets a switch): after such a step the interpreter must
    // touch none of the frames it held.
    void Clear() override = 0;
    // A frame is on the stack.
    virtual bool IsRunning() const = 0;
    // Clear, then one frame with a private copy of `script` owned by map
    // event `eventId` (0 for a common event).
    virtual void Start(int32_t eventId, const TQorEventScriptList& script) = 0;
    // One pass of the parallel runner.
    virtual void Update() = 0;
};

using TEventScripterFactory = std::unique_ptr<TQorgEventScripter> (*)();

// Set by the interpreter's module; nullptr gives the idle stand-in.
extern TEventScripterFactory EventScripterFactory;

// A new interpreter in its cleared state.
std::unique_ptr<TQorgEventScripter> CreateEventScripter();

// The stand-in: never runs, and writes what a cleared interpreter writes
// (an empty frame stack). A saved record is framed by its owner and read as
// nothing, so the owner's state stays that of a fresh game.
class TQorgIdleScripter : public TQorgEventScripter {
  public:
    TQorgIdleScripter() = default;

    void DescribeField(int32_t, TCatalogVarData&, bool) override {}
    void Clear() override {}
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    bool IsRunning() const override { return false; }
    void Start(int32_t, const TQorEventScriptList&) override {}
    void Update() override {}
};
