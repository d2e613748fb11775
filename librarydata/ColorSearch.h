#pragma once

#include "ClientDataSet.h"
#include "ColorLibConnection.h"

#include <QString>

// What a colour search dialog searches: the local colour charts or the colours of
// the local harmonies.
enum class TColorSearchTarget { ColorCharts, Harmonies };

// The result of a colour search dialog (cdsSearch): a client dataset on one of the
// service's search providers, ten rows a packet.
class TColorSearch
{
public:
    static constexpr int PacketRecords = 10;

    // Defines the target's fields on `dataSet` (the colour charts' with the
    // calculated lclRating), points it at the target's provider and opens it empty.
    static void Prepare(tw::TClientDataSet &dataSet, tw::TColorLibConnection &connection, TColorSearchTarget target);

    // Closes `dataSet`, sets the search on the service (`byQOR`: the column "QOR",
    // otherwise "ColorName"; the service finds the text anywhere in it) and opens the
    // first packet. Each call is one search on the service, also for an empty text.
    static void Run(tw::TClientDataSet &dataSet, tw::TColorLibConnection &connection, TColorSearchTarget target,
                     bool byQOR, const QString &text);

    // lclRating: Rating - 1, never below 0; no rating counts as 0.
    static int LocalRating(const QVariant &rating);
};
