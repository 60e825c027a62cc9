#pragma once

// Every operator new of a benchmark program that links AllocationCounter.cpp is counted.
long AllocationCount();
