#pragma once
// Object model of the framework.
//
// Every object that receives callbacks, or may still be on the stack when its
// last owner lets go, derives from base::Object and is made with base::make.
// When the last Strong goes:
//   1. every Weak expires at once (no callback reaches the object any more);
//   2. teardown() runs at once, so the release steps keep their place in the
//      caller's sequence;
//   3. the object is queued and destroyed when the release pool drains at the
//      end of the run-loop turn (or at drainReleasePool()/runUntilIdle()); its
//      memory is freed then, or when the last Weak of it goes.
// Code still running inside a released object therefore runs on valid memory.
//
// make() is the only way to make such an object: every constructor of a class
// derived from Object is protected (private in a final class), and a class
// that make() makes puts BOOKLOOM_MADE_BY_MAKE at the top of its body. An
// object made any other way (on the stack, with new or std::make_shared)
// would skip the release steps, so the compiler refuses it.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace base {

template <class T> using Strong = std::shared_ptr<T>;
template <class T> using Weak = std::weak_ptr<T>;

template <class T, class... Args> Strong<T> make(Args&&... args);
template <class T> struct MadeAllocator;

} // namespace base

// Lets base::make reach the class's non-public constructors. Put it at the top
// of the body of every class that make<T> makes; it changes no access of what
// follows it.
#define BOOKLOOM_MADE_BY_MAKE                                  \
    template <class MadeT> friend struct ::base::MadeAllocator; \
    template <class MadeT, class... MadeArgs> friend ::base::Strong<MadeT>(::base::make)(MadeArgs&&...)

namespace base {

class Object : public std::enable_shared_from_this<Object> {
    // A bare Object is made as an identity token (a target or observer key).
    BOOKLOOM_MADE_BY_MAKE;

public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // True once teardown has run (the last owner let go).
    bool isReleased() const { return released_; }

protected:
    Object() = default;

    // Release steps, in the order the owner's class defines them. May stop
    // work, invalidate timers, remove observers, take views out of the tree
    // and reset Strong members. Must not free plain members and must not call
    // shared_from_this(). Subclasses call their base's teardown last.
    virtual void teardown() {}

    template <class T> Strong<T> strongSelf() { return std::static_pointer_cast<T>(shared_from_this()); }
    template <class T> Weak<T> weakSelf() { return std::static_pointer_cast<T>(shared_from_this()); }

private:
    friend struct LastRelease;
    bool released_ = false;
};

// What the last Strong's going does: marks the object released, runs its
// teardown at once and queues it in the release pool. A last release on
// another thread posts all three to the main thread.
struct LastRelease {
    static void release(Object* object);
    // Marks the object released and runs its teardown (main thread).
    static void runReleaseSteps(Object* object);
};

// The allocator make() makes objects with: the object and its reference
// counts share one block (one allocation, not two, per object). Where the
// shared pointer would destroy the object when its last Strong goes, this
// runs LastRelease instead; the release pool destroys the object when it
// drains, and the block is freed when the last Weak of it (the object's own
// among them) has gone.
template <class T> struct MadeAllocator {
    using value_type = T;
    MadeAllocator() = default;
    template <class U> MadeAllocator(const MadeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U, class... A> void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
    template <class U> void destroy(U* p) { LastRelease::release(p); }
    template <class U> bool operator==(const MadeAllocator<U>&) const noexcept { return true; }
};

template <class T, class... Args>
Strong<T> make(Args&&... args) {
    static_assert(std::is_base_of_v<Object, T>, "make<T> needs a base::Object");
    static_assert(!std::is_constructible_v<T, Args&&...>,
                  "constructors of reference-counted objects are not public: make<T> alone makes them");
    return std::allocate_shared<T>(MadeAllocator<T>(), std::forward<Args>(args)...);
}

// Frees the memory of every released object queued so far.
void drainReleasePool();
// Number of objects waiting in the release pool (for tests).
std::size_t releasePoolSize();

// A call through a weak link that answers R{} when the object has gone.
template <class T, class R, class... P, class... A>
R call(const Weak<T>& weak, R (T::*fn)(P...), A&&... args) {
    if (auto p = weak.lock()) return ((*p).*fn)(std::forward<A>(args)...);
    if constexpr (!std::is_void_v<R>) return R{};
}

// Process-wide state registers its reset here; resetForTests() runs the
// resets, most recently registered first, then drains the release pool.
// Registration is idempotent per key.
void onTestReset(const char* key, std::function<void()> reset);
void resetForTests();

// True on the thread that first touched the run loop (the main thread).
bool isMainThread();

} // namespace base
