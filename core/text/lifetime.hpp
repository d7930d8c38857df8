// Says which argument a returned view points into, so that the compiler can
// warn when the view outlives a temporary it was taken from. Placed after a
// parameter, it names that parameter; after a member function's parameter
// list, the object. Clang checks it; elsewhere it expands to nothing.
//
// A function that returns a container of views (where the check does not
// reach) deletes its rvalue overload instead.
#pragma once

#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define TARVEX_LIFETIME_BOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef TARVEX_LIFETIME_BOUND
#define TARVEX_LIFETIME_BOUND
#endif
