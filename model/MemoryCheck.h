// Whether a sanitizer checks this build's memory or threads.
#pragma once

// Set to 1 in such builds: every record is then allocated on its own and everything is freed as
// usual, so that a leaked, doubly freed or overrun record is reported where it happens.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_LEAK__) || defined(__SANITIZE_THREAD__)
#define BRENVOX_MEMORY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer) ||                           \
    __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BRENVOX_MEMORY_CHECKED 1
#endif
#endif
#ifndef BRENVOX_MEMORY_CHECKED
#define BRENVOX_MEMORY_CHECKED 0
#endif
