#pragma once
// The standard coroutine header where the library has it. libc++ 13 (the browser build's) keeps
// coroutines under std::experimental; the compiler finds them in std through these names.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
