// Keeps the CPUs ready to wake while a benchmark that measures microseconds runs.
//
// On a virtual machine a CPU with nothing to do halts, and waking it costs tens of microseconds
// on the host; an exchange at the matrix's pace hands over between processes several times, so
// that cost, not the program, would decide a figure within a few per cent of the wire. The kernel's
// power-management request for wake-up latency (what latency benchmarks hold while they run)
// keeps idle CPUs polling instead. It lasts while this object lives and needs root.
#pragma once

class TCpuWake {
public:
    TCpuWake() = default;
    ~TCpuWake();
    TCpuWake(const TCpuWake &) = delete;
    TCpuWake &operator=(const TCpuWake &) = delete;

    // Asks for idle CPUs that wake at once; false when this process may not ask.
    bool HoldReady();

private:
    int FRequest = -1;
};
