// Compress and decompress throughput of the engine against zlib, the plain transcription of the
// engine's loops, and memcpy, on the same bytes in one run.
#include "ReferenceCompress.h"
#include "TCompress.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string &name)
{
    std::ifstream in(std::string(QUORVELIX_CORPUS_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Input
{
    std::string name;
    Bytes data;
};

// 1 MiB of the corpus's English texts, joined, over and over when they are shorter.
Bytes Text1M()
{
    Bytes text;
    const std::string names = QUORVELIX_CORPUS_TEXTS;
    while (text.size() < (1u << 20)) {
        for (std::size_t begin = 0; begin <= names.size();) {
            const std::size_t end = std::min(names.find('|', begin), names.size());
            const Bytes part = ReadFile(names.substr(begin, end - begin));
            if (part.empty())
                return text;
            text.insert(text.end(), part.begin(), part.end());
            begin = end + 1;
        }
    }
    return text;
}

std::vector<Input> Inputs()
{
    Bytes binary = ReadFile(QUORVELIX_CORPUS_BINARY);
    binary.resize(std::min<std::size_t>(binary.size(), 150 * 1024));
    Bytes random(150 * 1024);
    std::mt19937 generator(2026);
    for (auto &b : random)
        b = static_cast<std::uint8_t>(generator());
    return {{QUORVELIX_CORPUS_TEXT, ReadFile(QUORVELIX_CORPUS_TEXT)},
            {QUORVELIX_CORPUS_BINARY "-150K", binary},
            {"random-150K", random},
            {"text-1M", Text1M()}};
}

void CopyIn(TDataBytes &bytes, const Bytes &data)
{
    bytes.EnsureRoom(static_cast<std::int64_t>(data.size()));
    std::memcpy(bytes.Data.data(), data.data(), data.size());
    bytes.DataLen = static_cast<std::int32_t>(data.size());
}

void Compress(TCompress &job, const Bytes &data)
{
    job.Reset();
    CopyIn(job.Bytes, data);
    job.Bytes.BuildTable(2);
    job.Bytes.SortTable();
    job.Encode();
    job.Bytes.PrependTable();
}

void Finish(benchmark::State &state, const Bytes &data, std::size_t packed)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["size"] = static_cast<double>(packed);
    state.counters["ratio%"] = 100.0 * static_cast<double>(packed) / static_cast<double>(data.size());
}

void EngineCompress(benchmark::State &state, const Bytes &data)
{
    TCompress job;
    for (auto _ : state) {
        Compress(job, data);
        benchmark::DoNotOptimize(job.Bytes.Data.data());
    }
    Finish(state, data, job.Bytes.DataLen);
}

void EngineDecompress(benchmark::State &state, const Bytes &data)
{
    TCompress job;
    Compress(job, data);
    const Bytes stream(job.Bytes.Data.data(), job.Bytes.Data.data() + job.Bytes.DataLen);
    for (auto _ : state) {
        job.Reset();
        CopyIn(job.Bytes, stream);
        job.Bytes.ExtractTable();
        job.Decode();
        benchmark::DoNotOptimize(job.Bytes.Data.data());
    }
    Finish(state, data, stream.size());
}

void ReferenceCompressJob(ReferenceCompress &job, const Bytes &data)
{
    job.Reset();
    job.SetData(data.data(), data.size());
    job.BuildTable(2);
    job.SortTable();
    job.Encode();
    job.PrependTable();
}

void ReferenceCompression(benchmark::State &state, const Bytes &data)
{
    ReferenceCompress job;
    for (auto _ : state)
        ReferenceCompressJob(job, data);
    Finish(state, data, static_cast<std::size_t>(job.DataLen));
}

void ReferenceDecompression(benchmark::State &state, const Bytes &data)
{
    ReferenceCompress job;
    ReferenceCompressJob(job, data);
    const Bytes stream = job.DataBytes();
    for (auto _ : state) {
        job.Reset();
        job.SetData(stream.data(), stream.size());
        job.ExtractTable();
        job.Decode();
    }
    Finish(state, data, stream.size());
}

void ZlibCompress(benchmark::State &state, const Bytes &data, int level)
{
    Bytes out(compressBound(data.size()));
    uLongf size = 0;
    for (auto _ : state) {
        size = out.size();
        compress2(out.data(), &size, data.data(), data.size(), level);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, data, size);
}

void ZlibUncompress(benchmark::State &state, const Bytes &data)
{
    Bytes packed(compressBound(data.size()));
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, data.data(), data.size(), 1);
    Bytes out(data.size());
    for (auto _ : state) {
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, data, packedSize);
}

void Memcpy(benchmark::State &state, const Bytes &data)
{
    Bytes out(data.size());
    for (auto _ : state) {
        std::memcpy(out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, data, data.size());
}

} // namespace

int main(int argc, char **argv)
{
    static const std::vector<Input> inputs = Inputs();
    for (const Input &input : inputs) {
        const Bytes &d = input.data;
        const std::string n = "/" + input.name;
        benchmark::RegisterBenchmark(("compress/engine" + n).c_str(), EngineCompress, d);
        benchmark::RegisterBenchmark(("compress/zlib-1" + n).c_str(), ZlibCompress, d, 1);
        benchmark::RegisterBenchmark(("compress/zlib-6" + n).c_str(), ZlibCompress, d, 6);
        benchmark::RegisterBenchmark(("compress/reference" + n).c_str(), ReferenceCompression, d)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decompress/engine" + n).c_str(), EngineDecompress, d);
        benchmark::RegisterBenchmark(("decompress/zlib" + n).c_str(), ZlibUncompress, d);
        benchmark::RegisterBenchmark(("decompress/reference" + n).c_str(), ReferenceDecompression, d)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memcpy" + n).c_str(), Memcpy, d);
    }
    std::printf("Data: %s (%s)\n", QUORVELIX_CORPUS_NAME, QUORVELIX_CORPUS_DIR);
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
