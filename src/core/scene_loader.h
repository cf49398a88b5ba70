#pragma once
// What the procedure controller asks of the resource manager when a procedure switch names
// scenes, without knowing it: the resource manager implements it and is found under its
// registry name.

#include <string>

#include "engine/routine.h"

namespace shell {

class SceneLoader {
  public:
    // A routine that loads the scene `loadSceneName`, replacing the open scenes or, with
    // `isAdditive`, added to them.
    virtual engine::Routine LoadSceneAsync(std::string loadSceneName, bool isAdditive,
                                           bool loadSceneAsync = false) = 0;

  protected:
    ~SceneLoader() = default;
};

}  // namespace shell
