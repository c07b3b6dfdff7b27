#pragma once
// The benchmarks of sarvik-bench. `smoke`: a quick run with small sizes (CTest runs it).

void runFoundationBench(bool smoke);
