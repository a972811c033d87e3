#pragma once

// The initial binding of the root app: registers the shared controllers, in a fixed order, before
// the first screen is built.
class GetDependency
{
public:
    static void dependencies();
};
