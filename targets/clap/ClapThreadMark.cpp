/*
 * Keeps one nesting count per thread for each Inside value; the explicit instantiations let other
 * sources link against depth().
 */
#include "ClapThreadMark.h"

namespace vorant::clap
{

namespace
{
thread_local int depths[3] __attribute__ ((tls_model ("initial-exec"))) = {};
} // namespace

template <Inside what>
int& ThreadMark<what>::depth() noexcept
{
    return depths[(int) what];
}

template class ThreadMark<Inside::hostCall>;
template class ThreadMark<Inside::processCall>;
template class ThreadMark<Inside::hostChange>;

} // namespace vorant::clap
