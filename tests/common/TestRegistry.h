#pragma once
// Lets one test executable per room run many Qt Test classes. A test file ends with
// ZTEST_REGISTER(MyTest); the shared main runs every registered class in turn, each in a child
// process of its own so that a crash fails that class and the run goes on with the next.
#include <QObject>
#include <QtTest>
#include <functional>
#include <utility>
#include <vector>

namespace ztest {
using Factory = std::function<QObject *()>;
std::vector<std::pair<const char *, Factory>> &registry();
struct Register {
    Register(const char *name, Factory f) { registry().emplace_back(name, std::move(f)); }
};
int runAll(int argc, char **argv);
} // namespace ztest

#define ZTEST_REGISTER(Class) \
    static ztest::Register s_ztestRegister_##Class(#Class, [] { return new Class; });
