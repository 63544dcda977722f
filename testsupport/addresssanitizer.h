// A test helper: VORN_ADDRESS_SANITIZER is defined where the address sanitizer (and with it the
// leak checker) is built in, as GCC and clang each tell it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VORN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_ADDRESS_SANITIZER 1
#endif
#endif
