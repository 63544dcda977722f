// The pieces of a filter state's set-up: the checked delay-line copy and clear, and the taps
// preparation (normalisation by a0 and, in the vector variants, the duplicated numerator taps
// and the look-ahead weights of four outputs). Internal to the variant unit that includes it.
#pragma once

#include "floathelpers.h"
#include "iirstate.h"
#include "sigstatus.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace vorn::sig;

SignalStatus copyDoublesChecked(const double* src, double* dst, int32_t count)
{
    return copyItemsChecked(src, dst, count);
}

SignalStatus zeroDoublesChecked(double* dst, int32_t count)
{
    return clearItemsChecked(dst, count);
}

// taps: b0 ... bN, a0 ... aN. Writes b_i g and a_i g (g = 1 / a0, one product per tap) into the
// state's taps; -10 with nothing written when a0 is zero of either sign (a NaN is taken).
SignalStatus prepareIirTaps(const double* taps, IirState* state)
{
    const int32_t n = state->order;
    const double a0 = taps[n + 1];
    if (a0 == 0.0)
        return statusZeroLeadCoefficient;
    const double g = 1.0 / a0;
    double* normalised = state->taps;
    normalised[0] = taps[0] * g;
    for (int32_t i = 1; i <= n; ++i) {
        normalised[i] = taps[i] * g;
        normalised[n + i] = taps[n + 1 + i] * g;
    }
    return statusOk;
}

#if VORN_SIG_VECTOR
// The normalisation, then (B_i, B_i) pairs and the look-ahead rows: row j (j < N) holds the
// weights of y[t - 1 - j] in y[t ... t + 3], rows N ... N + 2 those of the input term u[t + m]
// (m = row - N). Each weight in a fixed order of double operations, so every variant agrees.
SignalStatus prepareIirTapsLookAhead(const double* taps, IirState* state)
{
    const SignalStatus status = prepareIirTaps(taps, state);
    if (status != statusOk)
        return status;
    const int32_t n = state->order;
    const double g = 1.0 / taps[n + 1];
    for (int32_t i = 0; i <= n; ++i)
        state->numeratorPairs[2 * i] = state->numeratorPairs[2 * i + 1] = state->taps[i];
    double(*rows)[4] = reinterpret_cast<double(*)[4]>(state->lookAheadTable);
    for (int32_t j = 0; j < n; ++j)
        rows[j][0] = (0.0 - g) * taps[n + 2 + j];
    const double c0 = rows[0][0];
    const double k1 = n >= 2 ? rows[1][0] : 0.0;
    const double k2 = n >= 3 ? rows[2][0] : 0.0;
    for (int32_t j = 0; j < n; ++j)
        rows[j][1] = c0 * rows[j][0];
    for (int32_t j = 0; j + 1 < n; ++j)
        rows[j][1] = rows[j][1] + rows[j + 1][0];
    for (int32_t j = 0; j < n; ++j)
        rows[j][2] = c0 * rows[j][1] + k1 * rows[j][0];
    for (int32_t j = 0; j + 2 < n; ++j)
        rows[j][2] = rows[j][2] + rows[j + 2][0];
    for (int32_t j = 0; j < n; ++j)
        rows[j][3] = (c0 * rows[j][2] + k1 * rows[j][1]) + k2 * rows[j][0];
    for (int32_t j = 0; j + 3 < n; ++j)
        rows[j][3] = rows[j][3] + rows[j + 3][0];
    const double shifted[3][4] = {{1.0, rows[0][0], rows[0][1], rows[0][2]},
                                  {0.0, 1.0, rows[0][0], rows[0][1]},
                                  {0.0, 0.0, 1.0, rows[0][0]}};
    std::memcpy(rows[n], shifted, sizeof(shifted));
    return statusOk;
}
#endif

} // namespace
