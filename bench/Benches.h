#pragma once
// The benchmarks of sarvik-bench. `smoke`: a quick run with small sizes (CTest runs it).

void runFoundationBench(bool smoke);
// Line prices and document totals (PriceBench.cpp): lines priced per second, DataQ and
// DataQBuh with totals against the same loads without calculated fields.
void runPriceBench(bool smoke);
// Invoice preparation (PreparationBench.cpp): invoices per second and the layer's share.
void runPreparationBench(bool smoke);
// Portal statuses (StatusBench.cpp): status request written and status answer imported per
// second, and the status worker's rows per second with an instant connector.
void runStatusBench(bool smoke);
