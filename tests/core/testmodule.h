#pragma once

// The interface of a small module built only for the tests of the module loader.

#include <QtPlugin>

class QObject;

class TestModule
{
public:
    virtual ~TestModule() = default;
    // The module's root object, to see which thread it belongs to.
    virtual QObject *object() = 0;
};

#define LAUNCHER_TEST_MODULE_IID "launcher.TestModule/1"
Q_DECLARE_INTERFACE(TestModule, LAUNCHER_TEST_MODULE_IID)
