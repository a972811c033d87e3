/*
 * Exports marked symbols while the engine library itself is built; elsewhere the macro is empty.
 */
#pragma once

#if defined(KESTOVAR_ENGINE_LIBRARY)
#define KESTOVAR_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define KESTOVAR_ENGINE_EXPORT
#endif
