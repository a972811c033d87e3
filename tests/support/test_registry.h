#pragma once

#include <QObject>

#include <functional>

// Test classes register themselves here; one main per executable runs them all in order.
class TestRegistry
{
public:
    static bool add(const char *name, std::function<QObject *()> factory);
    static int runAll(int argc, char **argv);
};

#define KESTOVAR_TEST_MAIN_REGISTER(Class)                                                                   \
    namespace {                                                                                              \
    [[maybe_unused]] const bool registered_##Class = TestRegistry::add(#Class, [] { return new Class; });    \
    }

// Use in the .cpp after the class: KESTOVAR_TEST(MyTest) and #include "mytest.moc" if Q_OBJECT is there.
#define KESTOVAR_TEST(Class) KESTOVAR_TEST_MAIN_REGISTER(Class)
