#pragma once

#include <sys/resource.h>

#include <functional>

namespace testing_support {

// Runs `body` in a child process; its exit status, or -1 when it did not exit.
int InChild(const std::function<int()>& body);

// Lets the process open `more` files beside those open now, and no more: the soft and the hard
// limit both, so that raising the soft one gains nothing.
bool AllowMoreOpenFiles(rlim_t more);

// The sanitizers check some calls with a pipe of their own: with every handle taken, they report
// faults that are not there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace testing_support
