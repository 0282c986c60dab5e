// Times the article renderer (render_markdown's body) on a typical 20 KB article and on 1 MB
// inputs built to be slow or deep: the median of RUNS renders each, and the size of the HTML.
//   varno_bench_markdown [RUNS]
// Prints figures only; it asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "text/markdown_html.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string repeat_to(const std::string& piece, std::size_t size) {
  std::string out;
  while (out.size() + piece.size() <= size) out += piece;
  return out;
}

const std::string kArticleBlock =
    "## What to measure\n\nStart with the **aisle width** and see [the guide](https://e.example/g).\n\n"
    "1. Aisle width\n2. Peak orders per hour\n   - at noon\n   - at night\n\n"
    "| Robot | Speed | Price |\n|---|---:|---|\n| A | 2 m/s | 40k |\n| B | 3 m/s | 55k |\n\n"
    "    def fits(aisle, robot):\n        return aisle >= robot.width + 0.4\n\n";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::size_t mb = 1 << 20;
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"typical article, 20 KB", repeat_to(kArticleBlock, 20 << 10)},
      {"typical article, 1 MB", repeat_to(kArticleBlock, mb)},
      {"1 MB of unclosed [", repeat_to("[", mb)},
      {"1 MB of emphasis openers", repeat_to("*a _b ", mb)},
      {"1 MB of nested quotes", repeat_to(">", mb)},
      {"1 MB of nested lists", repeat_to("1. ", mb)},
      {"1 MB of table rows", "| a | b |\n|---|---|\n" + repeat_to("| x | y |\n", mb)},
      {"1 MB of backtick runs", repeat_to("`` ` ", mb)},
  };
  for (const auto& [name, markdown] : inputs) {
    std::vector<double> ms;
    std::size_t html_size = 0;
    for (int i = 0; i < runs; ++i) {
      const auto start = Clock::now();
      html_size = varno::markdown_to_html(markdown).size();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s %9.2f ms median of %d  (%zu bytes in, %zu bytes of HTML)\n", name,
                ms[(ms.size() - 1) / 2], runs, markdown.size(), html_size);
  }
}
