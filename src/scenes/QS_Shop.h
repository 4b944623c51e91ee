// The shop, where the party buys and sells.
// So far the scene hands straight back to the map on its first update
// and draws nothing.
#pragma once

#include "main/QS_Base.h"

class TQorShopScene : public TQorScene {
  public:
    void Draw() override;
    // One frame of the scene, called by the main loop.
    void Update();
};

extern TQorShopScene* ShopScene;
