// Keeps the CPUs ready to wake while a benchmark that measures microseconds runs.
//
// On a virtual machine a CPU with nothing to do halts, and waking it costs tens of microseconds
// on the host. A request and its answer hand over between processes, and whether each hand-over
// finds its CPU halted depends on where the scheduler happened to put them, not on the program:
// on an idle machine the same cached read measured 25 us in one round and 67 us in the next.
// The kernel's power-management request for wake-up latency (what latency benchmarks hold while
// they run) keeps idle CPUs polling instead, so that both sides of a comparison pay for their
// own work. It lasts while this object lives and needs root; `--idle-as-is` leaves the machine's
// idle states alone, to see what they cost.
#pragma once

#include <QStringList>

class TCpuWake {
public:
    // Takes `--idle-as-is` out of `arguments`, holds the CPUs ready unless it was there, and
    // prints which, as every figure after it depends on it.
    explicit TCpuWake(QStringList &arguments);
    ~TCpuWake();
    TCpuWake(const TCpuWake &) = delete;
    TCpuWake &operator=(const TCpuWake &) = delete;

private:
    bool HoldReady();

    int FRequest = -1;
};
