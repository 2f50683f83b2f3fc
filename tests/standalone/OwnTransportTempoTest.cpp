// The tempo the app starts with comes from its settings file: whatever is stored there,
// the transport starts at a tempo it can play.

#include "standalone/OwnTransport.h"

#include <gtest/gtest.h>

#include <limits>

TEST (OwnTransportTempo, AStoredTempoOutOfRangeOrNoNumberStartsPlayable)
{
    struct Case
    {
        double stored, started;
    };
    for (const auto c : { Case { 133.5, 133.5 }, Case { 5.0, 20.0 }, Case { 5000.0, 999.0 },
                          Case { std::numeric_limits<double>::quiet_NaN(), 120.0 },
                          Case { std::numeric_limits<double>::infinity(), 120.0 } })
    {
        SCOPED_TRACE (c.stored);
        kiv::KIVRemoteProcessor processor;
        kiv::standalone::OwnTransport transport (processor, c.stored);
        EXPECT_DOUBLE_EQ (transport.tempo(), c.started);
        transport.setTempo (c.stored);
        EXPECT_DOUBLE_EQ (transport.tempo(), c.started) << "set from the window";
    }
}
