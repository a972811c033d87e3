#pragma once

#include "engine/engine.h"

// Starts the app inside the engine: builds its first screen in the engine's root view.
void runApp(engine::Engine *engine);
