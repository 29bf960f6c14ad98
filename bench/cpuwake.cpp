/*
 * Holds a zero wake-up latency request on /dev/cpu_dma_latency for as long as the object lives,
 * unless `--idle-as-is` was given, and prints which case applies.
 */
#include "cpuwake.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The kernel keeps the request while the file stays open and drops it when it closes.
constexpr const char *kLatencyRequest = "/dev/cpu_dma_latency";
constexpr std::int32_t kWakeAtOnceUs = 0;
const QString kIdleAsIs = QStringLiteral("--idle-as-is");
} // namespace

TCpuWake::TCpuWake(QStringList &arguments)
{
    // removeAll takes out every copy of the option, so none of them reaches the benchmark's own
    // argument handling.
    if (arguments.removeAll(kIdleAsIs) > 0)
        std::printf("CPUs: idle states as the machine has them\n");
    else if (HoldReady())
        std::printf("CPUs: held ready to wake for this run (%s for the machine's own idle "
                    "states)\n",
                    qPrintable(kIdleAsIs));
    else
        std::printf("CPUs: idle states as the machine has them (holding them ready needs root)\n");
}

TCpuWake::~TCpuWake()
{
    if (FRequest >= 0)
        ::close(FRequest);
}

bool TCpuWake::HoldReady()
{
    FRequest = ::open(kLatencyRequest, O_WRONLY | O_CLOEXEC);
    if (FRequest < 0)
        return false;
    if (::write(FRequest, &kWakeAtOnceUs, sizeof kWakeAtOnceUs) == sizeof kWakeAtOnceUs)
        return true;
    ::close(FRequest);
    // Resetting to -1 keeps the destructor from closing the descriptor a second time.
    FRequest = -1;
    return false;
}
