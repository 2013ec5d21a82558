#include "ClapHostCall.h"

namespace vorant::clap
{

namespace
{
// As the flags of ClapParams.cpp: in the static TLS every thread has, not malloc'ed on first use.
thread_local int hostCallDepth __attribute__ ((tls_model ("initial-exec"))) = 0;
} // namespace

HostCall::HostCall() noexcept { ++hostCallDepth; }
HostCall::~HostCall() { --hostCallDepth; }
bool HostCall::isInside() noexcept { return hostCallDepth > 0; }

} // namespace vorant::clap
