// A test helper: runs a body on a thread of its own with a stack of a given size, as the worker
// threads that load documents have, so that a test sees what a small stack holds.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include <pthread.h>

namespace vorn::testing {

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
