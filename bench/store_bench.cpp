// The store with 100,000 messages: the time one message takes to store (as on the send path,
// each its own call), the history list and searches over all of them, and the size on disk.
//   varno_bench_store [MESSAGES]      (default 100000, in chats of 100 messages)
// Prints figures only; it asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "store/store.hpp"

namespace {

using namespace varno;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time during a run cannot distort a figure.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Prints one figure, and hands it to bench/run's summary when VARNO_BENCH_FIGURES names a file.
void report(const std::string& what, double value, const char* unit) {
  std::printf("%-52s %12.3f %s\n", what.c_str(), value, unit);
  if (const char* path = std::getenv("VARNO_BENCH_FIGURES")) {
    Json figure = {{"name", "store, " + what}, {"value", value},  {"unit", unit},
                   {"reference", nullptr},      {"goal", nullptr}, {"lowerIsBetter", true}};
    // Append mode keeps the figures already in the file; each new one is ended by a newline.
    std::ofstream(path, std::ios::app) << json_text(figure) << '\n';
  }
}

// Takes its own copy because it sorts, which leaves the caller's order alone. `values` must hold
// at least one element.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  // For five values and p = 50 the rank is 2, the third smallest. p = 100 would give a rank one
  // past the end, which the min below pulls back.
  size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size()));
  return values[std::min(values.size() - 1, rank)];
}

// Text like chat messages: words from a made-up vocabulary of some thousands, a few with
// accents, now and then a Chinese sentence; user messages short, replies longer.
class TextMaker {
 public:
  // The fixed seed makes repeated runs of the same build store the same texts, so their figures
  // can be compared.
  TextMaker() : random_(12345) {
    const char* syllables[] = {"ka", "lo", "mi", "ter", "an", "vo", "ri", "sel", "du", "pe",
                               "no", "fa", "gri", "st", "ou", "ze", "ba", "ché", "lé", "tru"};
    for (int i = 0; i < 4000; ++i) {
      std::string word;
      // Each word has one to four syllables, chosen by arithmetic alone. For i = 5 there are two,
      // at indexes 15 and 8, giving "zedu".
      for (int s = 0, n = 1 + i % 4; s < n; ++s) word += syllables[(i * 7 + s * 13 + i / 20) % 20];
      words_.push_back(word);
    }
  }
  std::string make(bool reply) {
    std::uniform_int_distribution<int> length(reply ? 40 : 5, reply ? 160 : 30);
    std::geometric_distribution<size_t> pick(0.002);  // some words much more common than others
    std::string text;
    for (int i = 0, n = length(random_); i < n; ++i) {
      // The distribution has no upper bound, so a pick past the vocabulary falls back to its last
      // word.
      text += words_[std::min(pick(random_), words_.size() - 1)];
      text += (i % 15 == 14) ? ".\n" : " ";
    }
    // About one message in twenty gets this sentence, which contains both Chinese queries that
    // main searches for.
    if (random_() % 20 == 0) text += "\n我们明天在北京见面，讨论网站的可见度。";
    return text;
  }

 private:
  std::mt19937 random_;
  std::vector<std::string> words_;
};

// SQLite may keep recent data in the -wal file, with its index in -shm, so the main file alone
// could understate the size. A file that does not exist sets `ec` and adds nothing.
uintmax_t size_on_disk(const fs::path& file) {
  uintmax_t total = 0;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ec;
    auto size = fs::file_size(file.string() + suffix, ec);
    if (!ec) total += size;
  }
  return total;
}

// `runs` must be at least 1, as percentile needs a value. The median keeps one slow run, such as
// the first, from setting the figure.
double median_ms(int runs, const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    run();
    times.push_back(ms_since(start));
  }
  return percentile(times, 50);
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = argc > 1 ? std::atoi(argv[1]) : 100'000;
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/varno-bench-store-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  const fs::path file = dir / "varno.sqlite3";
  {
    // The block ends the Store's life before the size is taken again and the file is reopened
    // below.
    Store store(file);
    TextMaker texts;
    std::vector<double> each;
    auto all = Clock::now();
    for (int i = 0; i < messages; ++i) {
      // Messages 0 to 99 go to chat-0, 100 to 199 to chat-1, and so on, with user and assistant
      // taking turns.
      std::string chat = "chat-" + std::to_string(i / 100);
      bool reply = i % 2 == 1;
      std::string text = texts.make(reply);
      // Started after the text is made, so the figures per call cover storing alone. The total
      // from `all` includes making the texts.
      auto start = Clock::now();
      Outcome o = store.store_chat_message(chat, "/home/user/sites/" + chat, "site-1",
                                           reply ? "assistant" : "user", text);
      each.push_back(ms_since(start));
      if (!o.ok()) {
        std::fprintf(stderr, "store_chat_message failed: %s\n", o.error().c_str());
        return 1;
      }
    }
    report("store " + std::to_string(messages) + " messages, total", ms_since(all) / 1000, "s");
    report("store_chat_message, median", percentile(each, 50), "ms");
    report("store_chat_message, p95", percentile(each, 95), "ms");

    // A failed call is only reported to stderr; its time still enters the median.
    auto check = [](const Outcome& o) {
      if (!o.ok()) std::fprintf(stderr, "failed: %s\n", o.error().c_str());
    };
    report("list_chats (every chat, at most 500), median of 5",
           median_ms(5, [&] { check(store.list_chats(std::nullopt)); }), "ms");
    for (const char* query : {"kalo", "ka", "trusel vomi", "北京", "可见度", "nothing-like-it"}) {
      size_t found = 0;
      double ms = median_ms(5, [&] {
        Outcome o = store.list_chats(std::string(query));
        check(o);
        // Overwritten by each of the five runs, so the count printed is that of the last; a failed
        // run sets it to 0.
        found = o.ok() ? o.value().size() : 0;
      });
      report(std::string("list_chats \"") + query + "\" (" + std::to_string(found) +
                 " chats), median of 5",
             ms, "ms");
    }
    // Taken while the store is still open, so it can include write-ahead data not yet merged into
    // the main file.
    report("size on disk (file, -wal, -shm), open", static_cast<double>(size_on_disk(file)) / 1e6,
           "MB");
  }
  report("size on disk after closing", static_cast<double>(size_on_disk(file)) / 1e6, "MB");
  {
    auto start = Clock::now();
    Store reopened(file);
    reopened.take_notice();
    // Printed while `reopened` is still alive, so the time to close the store is not part of the
    // figure.
    report("first command after start (open, check, migrate)", ms_since(start), "ms");
  }
  fs::remove_all(dir);
  return 0;
}
