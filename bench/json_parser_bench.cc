// Throughput of reading an archive header: UTF-8 decoding plus parsing, and
// for comparison the same UTF-8 text parsed by a general-purpose JSON library.
// Every figure is in bytes of UTF-8 input per second.

#include "json/json_parser.h"

#if defined(__GLIBC__)
#  include <malloc.h>
#endif

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <benchmark/benchmark.h>

#include "json/json_value.h"
#include "text/utf.h"

namespace quarrow {
namespace {

constexpr std::uint64_t kFileCount = 200000;
constexpr int kMaxDirectoryDepth = 7;

// A small deterministic generator, so that every run reads the same text.
class Random {
 public:
  std::uint32_t next(std::uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_ = 0x853C49E6748FEA9BULL;
};

// Builds a header shaped like a real one: nested "files" tables of
// directories and files, file entries with a size and an offset (as a
// string), some of them unpacked, and a sprinkling of non-ASCII names.
class HeaderGenerator {
 public:
  std::string generate() {
    text_ = "{\"files\":{";
    bool first = true;
    for (int package = 0; filesLeft_ > 0; ++package) {
      startMember(first, "package-" + std::to_string(package));
      directory(1);
    }
    text_ += "}}";
    return std::move(text_);
  }

 private:
  static constexpr const char* kExtensions[] = {
      ".js", ".json", ".d.ts", ".map", ".md", ".node", ".css", ".html", ""};
  static constexpr const char* kWords[] = {
      "index", "package", "README", "LICENSE", "util",  "core",
      "lib",   "dist",    "src",    "types",   "café",  "文档",
      "test",  "helpers", "main",   "résumé",  "worker"};

  void startMember(bool& first, const std::string& key) {
    if (!first) {
      text_ += ',';
    }
    first = false;
    text_ += '"';
    text_ += key;
    text_ += "\":";
  }

  template <std::size_t N>
  const char* pick(const char* const (&choices)[N]) {
    return choices[random_.next(static_cast<std::uint32_t>(N))];
  }

  std::string name(std::uint32_t index) {
    return std::string(pick(kWords)) + "_" + std::to_string(index);
  }

  void directory(int depth) {
    text_ += "{\"files\":{";
    bool first = true;
    const std::uint32_t files = 5 + random_.next(40);
    for (std::uint32_t i = 0; i < files && filesLeft_ > 0; ++i) {
      startMember(first, name(i) + pick(kExtensions));
      file();
    }
    if (depth < kMaxDirectoryDepth) {
      const std::uint32_t subdirectories = random_.next(5);
      for (std::uint32_t i = 0; i < subdirectories && filesLeft_ > 0; ++i) {
        startMember(first, name(files + i));
        directory(depth + 1);
      }
    }
    text_ += "}}";
  }

  void file() {
    --filesLeft_;
    const std::uint32_t size = random_.next(200000);
    text_ += "{\"size\":" + std::to_string(size);
    if (random_.next(20) == 0) {
      text_ += ",\"unpacked\":true}";
      return;
    }
    text_ += ",\"offset\":\"" + std::to_string(offset_) + "\"";
    if (random_.next(10) == 0) {
      text_ += ",\"executable\":true";
    }
    text_ += '}';
    offset_ += size;
  }

  std::string text_;
  Random random_;
  std::uint64_t filesLeft_ = kFileCount;
  std::uint64_t offset_ = 0;
};

const std::string& headerText() {
  static const std::string text = HeaderGenerator().generate();
  return text;
}

// The machine may be shared: several repetitions, and their median, make the
// figures comparable from run to run. Nine, because the target is judged on
// the median of nine; a count set here also overrides
// --benchmark_repetitions.
void configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMillisecond)
      ->Repetitions(9)
      ->ReportAggregatesOnly(true);
}

void setBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(headerText().size()));
  state.counters["header_MB"] = static_cast<double>(headerText().size()) / 1e6;
}

// The whole read as the archive reader does it. The tree is destroyed inside
// the timed loop, as is nlohmann's below.
void BM_DecodeAndParse(benchmark::State& state) {
  const std::string& utf8 = headerText();
  for (auto _ : state) {
    std::optional<std::u16string> text = decodeUtf8Strict(utf8);
    if (!text) {
      state.SkipWithError("header text did not decode");
      return;
    }
    JsonDocument document = parseJsonDocument(std::move(*text));
    benchmark::DoNotOptimize(document);
  }
  setBytes(state);
}
BENCHMARK(BM_DecodeAndParse)->Apply(configure);

void BM_Decode(benchmark::State& state) {
  const std::string& utf8 = headerText();
  for (auto _ : state) {
    std::optional<std::u16string> text = decodeUtf8Strict(utf8);
    benchmark::DoNotOptimize(text);
  }
  setBytes(state);
}
BENCHMARK(BM_Decode)->Apply(configure);

void BM_Parse(benchmark::State& state) {
  const std::optional<std::u16string> text = decodeUtf8Strict(headerText());
  if (!text) {
    state.SkipWithError("header text did not decode");
    return;
  }
  for (auto _ : state) {
    // The tree keeps the text it was read from, so each parse gets a copy.
    state.PauseTiming();
    std::u16string copy = *text;
    state.ResumeTiming();
    JsonDocument document = parseJsonDocument(std::move(copy));
    benchmark::DoNotOptimize(document);
  }
  setBytes(state);
}
BENCHMARK(BM_Parse)->Apply(configure);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& utf8 = headerText();
  for (auto _ : state) {
    nlohmann::json root = nlohmann::json::parse(utf8);
    benchmark::DoNotOptimize(root);
  }
  setBytes(state);
}
BENCHMARK(BM_NlohmannParse)->Apply(configure);

}  // namespace
}  // namespace quarrow

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Every iteration frees a tree of a hundred MB or more. By default glibc
  // hands such memory back to the kernel and faults it in again on the next
  // iteration, more or less depending on heap layout, which a single parse in
  // a fresh process never does. Keep it, for both libraries alike, so that
  // the figures compare the work of parsing.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
