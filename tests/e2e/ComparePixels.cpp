// Compares a screenshot's pixels with a file's, both raw RGB of width x height
// (as ImageMagick writes them with "rgb:"): every pixel within the given levels
// per channel, and each colour of the file shown as one colour everywhere (a
// picture dithered or resampled shows one file colour as several).
//   compare-pixels FILE.rgb SHOT.rgb WIDTH HEIGHT LEVELS
// Prints what it found; exit 0 when the shot holds the file, 1 when not, 2 on misuse.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

static std::vector<unsigned char> ReadAll(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: compare-pixels FILE.rgb SHOT.rgb WIDTH HEIGHT LEVELS\n");
    return 2;
  }
  std::vector<unsigned char> file = ReadAll(argv[1]), shot = ReadAll(argv[2]);
  long pixels = std::atol(argv[3]) * std::atol(argv[4]);
  int levels = std::atoi(argv[5]);
  if (pixels <= 0 || file.size() != size_t(pixels) * 3 || shot.size() != size_t(pixels) * 3) {
    std::printf("sizes differ: file %zu bytes, shot %zu bytes, %ld pixels\n", file.size(), shot.size(), pixels);
    return 1;
  }
  long differing = 0, beyond = 0;
  int largest = 0;
  std::map<long, long> shownAs;  // file colour -> the shot's colour, -1 once it showed as two
  for (long i = 0; i < pixels; ++i) {
    const unsigned char* f = &file[size_t(i) * 3];
    const unsigned char* s = &shot[size_t(i) * 3];
    int worst = 0;
    for (int channel = 0; channel < 3; ++channel) worst = std::max(worst, std::abs(f[channel] - s[channel]));
    differing += worst > 0;
    beyond += worst > levels;
    largest = std::max(largest, worst);
    long fileColor = f[0] << 16 | f[1] << 8 | f[2], shotColor = s[0] << 16 | s[1] << 8 | s[2];
    auto [at, fresh] = shownAs.emplace(fileColor, shotColor);
    if (!fresh && at->second != shotColor) at->second = -1;
  }
  long split = 0;
  for (const auto& entry : shownAs) split += entry.second == -1;
  std::printf("%ld pixels, %zu colours: %ld differ (%ld by more than %d levels, at most %d), %ld colours shown as more than one\n",
              pixels, shownAs.size(), differing, beyond, levels, largest, split);
  return beyond == 0 && split == 0 ? 0 : 1;
}
