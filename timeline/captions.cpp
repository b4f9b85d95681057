#include "timeline/captions.h"

namespace timeline {

// The invitation, spelled out from 34 s; rows 6 and 7 start together.
const Caption captionTable1[4] = {
    {34000, 0, "        Hi there!"},
    {37000, 1, "  We're glad to present"},
    {39000, 6, " Vantorix #2"},
    {39000, 7, "     \"Murnelle\""},
};

// The call for entries, shown from 50.9 s to the end.
const Caption captionTable2[5] = {
    {52400, 0, "MOD S3M XM IT BRT NSF EXE"},
    {54400, 1, "   4k 32k 48k 64k 100k"},
    {56400, 6, "  Deadline: 16.01.2011"},
    {58400, 7, "  We're looking forward"},
    {60400, 8, " to receive your entries!"},
};

namespace {

// One character every quarter second; the step is the float just below 250.
constexpr float letterStepMs = 249.999985f;

template <int N>
void appendLetters(const Caption (&table)[N], std::vector<LetterRecord>& letters)
{
    for (const Caption& line : table) {
        for (int32_t i = 0; line.text[i] != '\0'; ++i) {
            letters.push_back(LetterRecord{static_cast<float>(i) * letterStepMs + static_cast<float>(line.startMs),
                                           line.text[i], line.row, i});
        }
    }
}

}  // namespace

void buildLetters(int32_t table, std::vector<LetterRecord>& letters)
{
    letters.clear();   // keeps the storage: no allocation once the longest table has been built
    if (table == 1) appendLetters(captionTable1, letters);
    if (table == 2) appendLetters(captionTable2, letters);
}

}  // namespace timeline
