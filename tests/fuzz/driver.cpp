// Driver for fuzz targets built without libFuzzer: runs LLVMFuzzerTestOneInput on a bounded number of
// pseudo-random inputs ("-runs=N"), reproducible from a fixed seed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  long runs = 10000;
  for (int i = 1; i < argc; ++i)
    if (strncmp(argv[i], "-runs=", 6) == 0) runs = atol(argv[i] + 6);
  std::mt19937 rng(12345);
  std::vector<uint8_t> buf;
  for (long r = 0; r < runs; ++r) {
    size_t n = rng() % 300;
    buf.resize(n);
    for (auto& b : buf) b = static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  return 0;
}
