// An event interpreter for tests that records what its owner asks of it
// ("clear", "start <event id>/<script lines>", "update") into the vector
// that Calls points at (nothing while it is null). Its record is one
// integer, Marker (chunk 1), so that a test can see a saved interpreter
// being read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "world/EventScripter.h"

namespace scripterfix {

inline std::vector<std::string>* Calls = nullptr;

class TRecordingScripter : public TQorgEventScripter {
  public:
    void DescribeField(int32_t id, TCatalogVarData& v, bool) override {
        if (id == 1) v.SetInteger(&Marker, 0);
    }
    void Clear() override {
        if (Calls) Calls->push_back("clear");
        Marker = 0;
        Running = false;
    }
    bool IsRunning() const override { return Running; }
    void Start(int32_t eventId, const TQorEventScriptList& script) override {
        Running = true;
        if (Calls) {
            Calls->push_back("start " + std::to_string(eventId) + "/" +
                             std::to_string(script.Count()));
        }
    }
    void Update() override {
        if (Calls) Calls->push_back("update");
    }

    int32_t Marker = 0;
    bool Running = false;
};

// Every interpreter created while this lives records into `calls`.
class TRecordInterpreters {
  public:
    explicit TRecordInterpreters(std::vector<std::string>& calls) {
        Calls = &calls;
        EventScripterFactory = [] {
            return std::unique_ptr<TQorgEventScripter>(new TRecordingScripter());
        };
    }
    ~TRecordInterpreters() {
        EventScripterFactory = nullptr;
        Calls = nullptr;
    }
    TRecordInterpreters(const TRecordInterpreters&) = delete;
    TRecordInterpreters& operator=(const TRecordInterpreters&) = delete;
};

}  // namespace scripterfix
