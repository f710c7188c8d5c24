#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/dos/KeyScript.h"

namespace rt {

// The show's scenes in the order the loader runs them.
enum class Scene : std::uint8_t { Warning, Snake, Pong, Gameover, Orbit, Credits, Breakout };

inline constexpr std::array<std::string_view, 7> kSceneNames = {"warning", "snake",   "pong",    "gameover",
                                                                 "orbit",   "credits", "breakout"};

inline std::string_view sceneName(Scene scene) { return kSceneNames[static_cast<std::size_t>(scene)]; }

inline std::optional<Scene> sceneNamed(std::string_view name) {
    for (std::size_t i = 0; i < kSceneNames.size(); ++i) {
        if (kSceneNames[i] == name) return static_cast<Scene>(i);
    }
    return std::nullopt;
}

// The scenes that wait for a key before the next one comes, and the least key that goes on:
// any key but ESC at the warning, any key in the orbit's last stage.
struct SceneWait {
    Scene scene;
    std::string_view keyName;
};
inline constexpr std::array<SceneWait, 2> kSceneWaits = {SceneWait{Scene::Warning, "enter"},
                                                         SceneWait{Scene::Orbit, "space"}};

}  // namespace rt
