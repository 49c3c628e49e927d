// kelo avatar convert --batch over typical saved avatars, one per line: records per second
// through the whole batch path (splitting lines, reading, writing, collecting the output) for the
// service's usual conversion, JSON Lines to compressed text, and for the other directions. Each
// runs once over enough records to measure a steady rate (the rate of a million records is the
// same) and to keep `make bench` quick.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

#include "avatar/text_encoding.h"
#include "bench/goals.h"
#include "cli/batch_convert.h"
#include "cli/record_files.h"
#include "cli/record_forms.h"
#include "tests/support/typical_record.h"

namespace kelo::cli {
namespace {

// An input of `count` lines, cycling over a few hundred distinct records, made as it is read.
class RepeatedLines : public std::streambuf {
public:
    RepeatedLines(std::string lines, size_t linesInText, int64_t count) : text_(std::move(lines)) {
        rounds_ = (count + int64_t(linesInText) - 1) / int64_t(linesInText);
        lastRoundLines_ = size_t(count - (rounds_ - 1) * int64_t(linesInText));
    }

protected:
    int_type underflow() override {
        if (rounds_ == 0) return traits_type::eof();
        char* begin = text_.data();
        size_t size = text_.size();
        if (--rounds_ == 0) {
            // The last round stops after its share of lines.
            size = 0;
            for (size_t n = 0; n < lastRoundLines_; ++n) size = text_.find('\n', size) + 1;
        }
        setg(begin, begin, begin + size);
        return traits_type::to_int_type(*begin);
    }

private:
    std::string text_;
    int64_t rounds_ = 0;
    size_t lastRoundLines_ = 0;
};

// Output that is counted and dropped.
class CountingSink : public std::streambuf {
public:
    size_t bytes = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        bytes += size_t(n);
        return n;
    }
    int_type overflow(int_type c) override {
        ++bytes;
        return c;
    }
};

// Distinct typical records (their DNA differs) as lines of the form.
std::string lines(const std::string& form, size_t count) {
    std::string out;
    AvatarDefinition record = testing::typicalRecord();
    for (size_t i = 0; i < count; ++i) {
        (*record.Dna)[i % record.Dna->size()].val = int32_t(i * 37 % 10000);
        std::string bytes = encodeRecord(form, record, '|');
        out += form == "binary" ? base64Encode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}) : bytes;
        out += '\n';
    }
    return out;
}

void BM_BatchConvert(benchmark::State& state, const char* from, const char* to, int64_t records) {
    constexpr size_t kDistinct = 500;
    const std::string text = lines(from, kDistinct);
    const BatchConverter converter(from, to, '|', size_t(16) << 20);
    size_t failed = 0;
    size_t outputBytes = 0;
    for (auto _ : state) {
        RepeatedLines source(text, kDistinct, records);
        CountingSink sink;
        std::istream in(&source);
        std::ostream out(&sink);
        std::ostream err(nullptr);
        Io io{in, out, err};
        InputStream input(std::nullopt, io);
        OutputSink output(std::nullopt, io);
        BatchSummary summary = convertBatch(converter, input, output);
        failed += summary.failed;
        outputBytes += sink.bytes;
        if (summary.records != size_t(records)) state.SkipWithError("the batch lost records");
    }
    if (failed) state.SkipWithError("records failed");
    state.counters["records_per_second"] =
        benchmark::Counter(double(state.iterations() * records), benchmark::Counter::kIsRate);
    state.counters["input_bytes_per_record"] = double(text.size()) / kDistinct;
    state.counters["output_bytes_per_record"] = double(outputBytes) / double(state.iterations() * records);
}

BENCHMARK_CAPTURE(BM_BatchConvert, json_to_text_100k, "json", "text", 100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BatchConvert, text_to_json_50k, "text", "json", 50'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BatchConvert, binary_to_json_50k, "binary", "json", 50'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

KELO_FIGURE("5. Records converted per second by the batch mode (JSON Lines to text)",
            "BM_BatchConvert/json_to_text_100k/iterations:1", "records_per_second");

}  // namespace
}  // namespace kelo::cli
