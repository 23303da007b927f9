// Runs a check once for every vector target this machine can run, with the
// kernels' run-time dispatch pinned to that target, so that each compiled
// variant is held against the plain definition, not only the fastest.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>

template <class Check>
void forEachTarget(const Check &check)
{
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
}
