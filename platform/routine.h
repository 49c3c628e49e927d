#pragma once
// Cooperative routines: sequences that span frames, written as C++20 coroutines.
//
//     Routine Fader::fade() {
//         while (alpha > 0) { alpha -= world().deltaTime(); co_await nextFrame(); }
//     }
//     startRoutine(fade());
//
// A routine runs at once up to its first wait, inside the start call. Each `co_await
// nextFrame()` resumes once on the next frame, in the routine phase. A routine belongs to the
// component that started it and ends when that component is disabled or destroyed, or when the
// component stops its routines. An error thrown inside a routine ends that routine and is logged.
// Starting a routine allocates its frame once; resuming it allocates nothing.

#include <coroutine>
#include <exception>
#include <utility>

namespace kelo {

class Routine {
public:
    struct promise_type {
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool done() const { return !handle_ || handle_.done(); }

private:
    friend class Component;
    friend class World;
    explicit Routine(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

    std::coroutine_handle<promise_type> handle_;
};

// Awaitable that suspends the routine until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() { return {}; }

}  // namespace kelo
