#include "cpuwake.h"

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The kernel keeps the request while the file stays open and drops it when it closes.
constexpr const char *kLatencyRequest = "/dev/cpu_dma_latency";
constexpr std::int32_t kWakeAtOnceUs = 0;
} // namespace

TCpuWake::~TCpuWake()
{
    if (FRequest >= 0)
        ::close(FRequest);
}

bool TCpuWake::HoldReady()
{
    if (FRequest >= 0)
        return true;
    FRequest = ::open(kLatencyRequest, O_WRONLY | O_CLOEXEC);
    if (FRequest < 0)
        return false;
    if (::write(FRequest, &kWakeAtOnceUs, sizeof kWakeAtOnceUs) == sizeof kWakeAtOnceUs)
        return true;
    ::close(FRequest);
    FRequest = -1;
    return false;
}
