// Program-wide state that a test sets for itself and hands back when it
// ends, passed or failed: a database of its own and the game folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/DataBaseObj.h"
#include "platform/GamePaths.h"

// A fresh database made current for the life of this object; the one that
// was current before (or none) is current again afterwards.
class TScopedDataBase {
  public:
    TScopedDataBase() : FPrevious(DataBase), FDb(std::make_unique<TQorDataBase>()) {}
    ~TScopedDataBase() {
        FDb.reset();
        if (FPrevious != nullptr) FPrevious->AssignGlobals();
    }
    TScopedDataBase(const TScopedDataBase&) = delete;
    TScopedDataBase& operator=(const TScopedDataBase&) = delete;

    TQorDataBase& Db() { return *FDb; }

    // The condition and attribute lists hold exactly Ids 1..count.
    void SetCounts(int32_t conditions, int32_t attributes) {
        FDb->Conditions->Clear();
        for (int32_t id = 1; id <= conditions; ++id) FDb->Conditions->GetOrCreateItem(id);
        FDb->Attributes->Clear();
        for (int32_t id = 1; id <= attributes; ++id) FDb->Attributes->GetOrCreateItem(id);
    }

  private:
    TQorDataBase* FPrevious;
    std::unique_ptr<TQorDataBase> FDb;
};

// GameFolder set for the life of this object, the former value restored.
class TScopedGameFolder {
  public:
    explicit TScopedGameFolder(const std::string& folder) : FPrevious(GameFolder) {
        SetGameFolder(folder);
    }
    ~TScopedGameFolder() { GameFolder = FPrevious; }
    TScopedGameFolder(const TScopedGameFolder&) = delete;
    TScopedGameFolder& operator=(const TScopedGameFolder&) = delete;

  private:
    AnsiString FPrevious;
};
