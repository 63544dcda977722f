// A test helper: runs a body on a thread of its own with a stack of a given size, such as the
// smallest stack a thread of the program reads files on, so that a test sees what it holds.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include <pthread.h>

namespace vorn::testing {

// The smallest stack a thread of the program gets unless the user limits the stack below it:
// the program's threads, loaders and workers alike, take the C library's default, which is the
// process's stack limit (8 MB as a rule) or 2 MB where there is no limit; the GUI thread's stack
// grows to that limit.
constexpr size_t kSmallestProgramStack = size_t(2) << 20;

// Runs the body on a new thread with a stack of the given bytes and waits for it to end.
template <typename Body>
void runOnStackOf(size_t bytes, Body body)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    void* (*run)(void*) = [](void* argument) -> void* {
        (*static_cast<Body*>(argument))();
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, run, &body);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

} // namespace vorn::testing
