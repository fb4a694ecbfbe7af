// How a long kernel loop asks the host whether the user wants the call to
// stop (Ctrl-C). Host-neutral: standard headers only, so kernels include it
// like any header of their own; it is the one file of host/ they include.
//
// The entry of each plug-in (host/entry.cpp) installs the host's check in
// `interrupt::host_check` before the gateway runs; kernels never see the
// host. A loop keeps a `countdown` and calls tick(work) with the work it has
// just done (arcs scanned, elements written); once `every` units are spent
// the countdown calls the check. The check either returns true, and the
// kernel leaves by throwing `interrupt::interrupted` (the entry turns it into
// the host's interrupted call), or leaves itself by throwing the host's own
// interrupt (Octave). Either way the exception unwinds through the kernel:
// its containers are freed by their destructors, and whatever the gateway
// took from the host goes back to the host with the failed call.
//
// Why a hook installed by the entry rather than an argument of every kernel:
// the kernels' interfaces stay those of the procedures they implement, their
// tests call them unchanged (no check installed: a tick only counts), and the
// kernel libraries, compiled once, serve the stand-in and the Octave plug-in
// alike. Each plug-in is its own shared library, so each has its own hook.
//
// Built with -DINTERRUPT_POLLS=0, tick() is empty: the benchmarks measure the
// cost of the checks against such a build (bench/interrupt_bench.cpp).
#ifndef MEXAPI_INTERRUPT_H
#define MEXAPI_INTERRUPT_H

#include <cstdint>
#include <exception>

#ifndef INTERRUPT_POLLS
#  define INTERRUPT_POLLS 1
#endif

namespace interrupt {

// True when the host asks the call to stop. May instead throw the host's own
// interrupt exception.
using check_fn = bool (*)();

// Set by the plug-in's entry; null (never interrupted) in kernel tests.
inline check_fn host_check = nullptr;

// Thrown by a kernel whose check said stop.
struct interrupted : std::exception {
    const char* what() const noexcept override { return "interrupted"; }
};

// Work units between two checks. A unit is one step of an inner loop (an arc
// looked at, an element read or written: 1 to 15 ns), so a check comes every
// 1 to 16 ms of work (bench/interrupt_bench.cpp); a check itself costs a few
// nanoseconds. Loops over many short items count a run of items at once.
constexpr std::int64_t every = std::int64_t(1) << 20;

#if defined(__GNUC__)
#  define INTERRUPT_COLD __attribute__((noinline, cold))
#else
#  define INTERRUPT_COLD
#endif

// Asks the host now.
INTERRUPT_COLD inline void poll() {
    const check_fn check = host_check;
    if (check && check()) throw interrupted();
}

class countdown {
public:
    explicit countdown(std::int64_t units = every) : every_(units), left_(units) {}

    // Counts `work` units done; asks the host once `every` units are spent.
    void tick(std::int64_t work = 1) {
#if INTERRUPT_POLLS
        left_ -= work;
        if (left_ < 0) left_ = refill(every_);
#else
        (void)work;
        (void)every_;
        (void)left_;
#endif
    }

private:
    // Takes no pointer to the countdown, so that a loop's countdown can live
    // in a register.
    INTERRUPT_COLD static std::int64_t refill(std::int64_t units) {
        poll();
        return units;
    }

    std::int64_t every_;
    std::int64_t left_;
};

}  // namespace interrupt

#endif
