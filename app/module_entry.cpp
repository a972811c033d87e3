// The one symbol the engine looks up in the app module.

#include "app/app/app_entry.h"

extern "C" __attribute__((visibility("default"))) void kestovar_app_entry(engine::Engine *engine)
{
    runApp(engine);
}
