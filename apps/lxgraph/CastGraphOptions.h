// Options of the graph runner for the multicast filters: the senders'
// address and switches and the source's pins.
#pragma once
#include <vector>

#include "GraphOptions.h"

void AppendCastGraphOptions(std::vector<GraphOption>& options);
