#include <benchmark/benchmark.h>

#include "timeline/captions.h"
#include "timeline/timeline.h"

#include <vector>

// The timeline's share of one frame: evaluate the state, then rebuild the
// letter list when a caption table is named. The argument is the demo time
// in milliseconds: before the captions, during table 1 and during table 2.
static void BM_FrameTimeline(benchmark::State& state)
{
    const auto timeMs = static_cast<int32_t>(state.range(0));
    std::vector<timeline::LetterRecord> letters;
    for (auto _ : state) {
        const timeline::TimelineState s = timeline::evaluateTimeline(timeMs, 2.0f);
        if (s.captionTable == 1 || s.captionTable == 2) timeline::buildLetters(s.captionTable, letters);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(letters.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameTimeline)->Arg(10000)->Arg(40000)->Arg(60000);
