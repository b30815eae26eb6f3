// PLACEHOLDER: replaced by the chart model's implementation.
#include "chart/xy_graph.h"
TXYGraph::TXYGraph() {}
void TXYGraph::ClearSeries(int) {}
