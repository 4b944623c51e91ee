// Program-wide machine state that a test sets up for itself and hands back
// when it ends, passed or failed: the headless machine, the display made
// current as the main window makes it, the sound library and the working
// folder.
//
// Declare them in the order they are needed: members are freed in reverse,
// so the display goes before the machine it runs on.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Cantiva.h"
#include "engine/GlimraDraw.h"
#include "platform/HeadlessBackend.h"
#include "platform/Platform.h"

// A fresh headless machine for the life of this object; afterwards none.
class TScopedHeadless {
  public:
    TScopedHeadless() : FPlatform(UseHeadlessPlatform()) {}
    ~TScopedHeadless() { SetPlatform(nullptr); }
    TScopedHeadless(const TScopedHeadless&) = delete;
    TScopedHeadless& operator=(const TScopedHeadless&) = delete;

    THeadlessPlatform& Platform() const { return FPlatform; }

  private:
    THeadlessPlatform& FPlatform;
};

// The display as the main window sets it up (60 frames a second, lag
// limit 20, initialised), current as MainDraw for the life of this object.
class TScopedMainDraw {
  public:
    explicit TScopedMainDraw(TScreenMode mode = smWindow, bool zoom = false)
        : FDraw(std::make_unique<TGlimraDraw>()) {
        MainDraw = FDraw.get();
        FDraw->SetFrameRate(60);
        FDraw->SetMaxLag(20);
        FDraw->SetScreenZoom(zoom);
        FDraw->SetScreenMode(mode);
        FDraw->Initialize();
    }
    ~TScopedMainDraw() {
        MainDraw = nullptr;
        FDraw.reset();
    }
    TScopedMainDraw(const TScopedMainDraw&) = delete;
    TScopedMainDraw& operator=(const TScopedMainDraw&) = delete;

    TGlimraDraw& operator*() const { return *FDraw; }
    TGlimraDraw* operator->() const { return FDraw.get(); }
    TGlimraDraw* get() const { return FDraw.get(); }

  private:
    std::unique_ptr<TGlimraDraw> FDraw;
};

// Whatever sound library the test installs is freed when this object goes,
// and the library options are the defaults again; the options given are in
// force meanwhile.
class TScopedSoundLibrary {
  public:
    TScopedSoundLibrary() = default;
    explicit TScopedSoundLibrary(const TSoundLibOptions& options) { SetCantivaOptions(options); }
    ~TScopedSoundLibrary() {
        FreeCantivaLibrary();
        SetCantivaOptions({});
    }
    TScopedSoundLibrary(const TScopedSoundLibrary&) = delete;
    TScopedSoundLibrary& operator=(const TScopedSoundLibrary&) = delete;
};

// The process's working folder for the life of this object; the one before
// afterwards, also when the test leaves early.
class TScopedWorkingFolder {
  public:
    explicit TScopedWorkingFolder(const std::string& folder)
        : FPrevious(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TScopedWorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(FPrevious, ignored);
    }
    TScopedWorkingFolder(const TScopedWorkingFolder&) = delete;
    TScopedWorkingFolder& operator=(const TScopedWorkingFolder&) = delete;

  private:
    std::filesystem::path FPrevious;
};
