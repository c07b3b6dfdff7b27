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
// The document lists at scale (ScaleBench.cpp): the document queries with totals and the
// steady refresh path against the bare work on the SQLite C API (alternated, median ratio
// and spread), the peak memory per listed document, preparation at both ends of the list.
void runScaleBench(bool smoke);
// The refresh and preparation beside no stored invoices and beside many (StoredBench.cpp).
void runStoredBench(bool smoke);
// The invoice list (InvoiceListBench.cpp): the build over 50k invoices against the bare work,
// and a period listed beside no other invoices and beside many outside it.
void runInvoiceListBench(bool smoke);

namespace bench {

// A named figure for the --json output (in the order given).
void figure(const char* name, double value);

// Alloc.cpp: allocations since start, live heap bytes, and their peak since resetPeak().
long long allocationCount();
long long liveBytes();
void resetPeak();
// Live bytes and the peak are followed only between trackLive(true) (which starts them from
// 0) and trackLive(false).
void trackLive(bool on);
long long peakBytes();

} // namespace bench
