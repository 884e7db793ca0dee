#pragma once
// What the thread making a call on an automation instance lends the instance for that call:
// its stop token, so a wait inside the call (a repeated search waiting for the window to
// change) ends as soon as the thread is asked to stop. The runtime's guarded instances set it
// around every call; a plain caller lends nothing (never stopped).

#include <stop_token>

namespace orlo {

struct CallContext {
    std::stop_token stop;

    // The calling thread's context for the call under way.
    static const CallContext& current() {
        static const CallContext kNone;
        return active_ ? *active_ : kNone;
    }

private:
    friend class CallContextScope;
    static inline thread_local const CallContext* active_ = nullptr;
};

// Lends `context` to the calls made by this thread within the scope.
class CallContextScope {
public:
    explicit CallContextScope(const CallContext& context) : previous_(CallContext::active_) {
        CallContext::active_ = &context;
    }
    ~CallContextScope() { CallContext::active_ = previous_; }
    CallContextScope(const CallContextScope&) = delete;
    CallContextScope& operator=(const CallContextScope&) = delete;

private:
    const CallContext* previous_;
};

}  // namespace orlo
