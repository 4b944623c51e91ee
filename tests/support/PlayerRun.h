// The base of the tests that run the whole player on the headless platform
// with the sound library replaced by a recorder. No run may last for ever:
// the window closes at a set time of the virtual clock at the latest. What
// the player leaves in the program-wide state is handed back afterwards:
// no sound library, registry, game folder, arguments or platform, the
// start-up switches at their defaults and the real local clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/Cantiva.h"
#include "engine/RuntimeData.h"
#include "main/GameMain.h"
#include "platform/GamePaths.h"
#include "platform/HeadlessBackend.h"
#include "platform/LocalClock.h"
#include "platform/Platform.h"
#include "support/CantivaRecorder.h"

class TPlayerRunTest : public ::testing::Test {
  protected:
    // `closeAtMs`: the virtual-clock time by which the window closes.
    explicit TPlayerRunTest(int64_t closeAtMs) : FCloseAtMs(closeAtMs) {}

    void SetUp() override {
        CloseRuntimeRegistry();
        FH = &UseHeadlessPlatform();
        FRecorder = InstallCantivaRecorder();
        FH->At(FCloseAtMs, [this] { FH->RequestClose(); });
    }
    void TearDown() override {
        SetCantivaLibrary(nullptr);
        CloseRuntimeRegistry();
        GameFolder.clear();
        ProgramArguments.clear();
        BattleTestMode = TestPlayMode = ExeReadOnly = false;
        ShowLogos = ShowTitle = true;
        FixLocalClock(std::nullopt);
        SetPlatform(nullptr);
    }

    THeadlessPlatform* FH = nullptr;
    TCantivaRecorder* FRecorder = nullptr;

  private:
    int64_t FCloseAtMs;
};
