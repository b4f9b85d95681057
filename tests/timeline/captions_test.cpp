/*
 * Checks the two caption tables, and the letter list built from them, against copies written out
 * by hand. expectTable compares the tables row by row, while expectLetters splits the same
 * expected lines into single characters and walks the built list in step with them. The tests own
 * the list and pass the same vector in again and again, so emptying it and reusing its storage are
 * checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline/captions.h"
#include "models/trace_tables.h"

namespace {

struct Line {
    int32_t startMs;
    int32_t row;
    std::string text;
    // Counted apart from the text, so a space lost or added in both copies of a caption still
    // shows up.
    size_t characters;
    size_t leadingSpaces;
};

const std::vector<Line> table1 = {
    {34000, 0, "        Hi there!", 17, 8},
    {37000, 1, "  We're glad to present", 23, 2},
    {39000, 6, " Vantorix #2", 12, 1},
    {39000, 7, "     \"Murnelle\"", 15, 5},
};

const std::vector<Line> table2 = {
    {52400, 0, "MOD S3M XM IT BRT NSF EXE", 25, 0},
    {54400, 1, "   4k 32k 48k 64k 100k", 22, 3},
    {56400, 6, "  Deadline: 16.01.2011", 22, 2},
    {58400, 7, "  We're looking forward", 23, 2},
    {60400, 8, " to receive your entries!", 25, 1},
};

template <int N>
void expectTable(const timeline::Caption (&table)[N], const std::vector<Line>& expected)
{
    ASSERT_EQ(size_t(N), expected.size());
    for (int i = 0; i < N; ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const std::string text = table[i].text;
        EXPECT_EQ(table[i].startMs, expected[i].startMs);
        EXPECT_EQ(table[i].row, expected[i].row);
        EXPECT_EQ(text, expected[i].text);
        EXPECT_EQ(text.size(), expected[i].characters);
        EXPECT_EQ(text.find_first_not_of(' '), expected[i].leadingSpaces);
    }
}

// The list holds every character of every line in order, one every 250 ms
// from the line's start; the step just below 250 vanishes in the float sum.
void expectLetters(int32_t table, const std::vector<Line>& lines, size_t count,
                   std::vector<timeline::LetterRecord>& letters)
{
    SCOPED_TRACE("table " + std::to_string(table));
    timeline::buildLetters(table, letters);
    // Must stop here on a mismatch, because the loop below indexes letters by k without a bounds
    // check.
    ASSERT_EQ(letters.size(), count);
    size_t k = 0;
    for (const Line& line : lines) {
        for (size_t i = 0; i < line.text.size(); ++i, ++k) {
            const timeline::LetterRecord& r = letters[k];
            EXPECT_EQ(r.character, line.text[i]) << k;
            EXPECT_EQ(r.row, line.row) << k;
            EXPECT_EQ(r.column, int32_t(i)) << k;
            // The expected sum is done in integers and converted once: character 8 of a line
            // starting at 34000 is due at 34000 + 250 * 8 = 36000.
            EXPECT_EQ(r.spawnMs, float(line.startMs + 250 * int32_t(i))) << k;
        }
    }
}

}  // namespace

TEST(Captions, Tables)
{
    expectTable(timeline::captionTable1, table1);
    expectTable(timeline::captionTable2, table2);
}

TEST(Captions, LettersOfBothTables)
{
    std::vector<timeline::LetterRecord> letters;
    expectLetters(1, table1, 67, letters);
    // The first eight letters are spaces; the "H" spawns at 36 s on path 0.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(letters[k].character, ' ') << k;
    EXPECT_EQ(letters[8].character, 'H');
    EXPECT_EQ(letters[8].spawnMs, 36000.0f);
    // Spaces take path slots: the "W" is letter 17 + 2 and runs on path 3.
    EXPECT_EQ(letters[19].character, 'W');
    EXPECT_EQ(letters[19].row, 1);
    EXPECT_EQ(19 % models::tracePathGrid().rows, 3);

    expectLetters(2, table2, 117, letters);
    EXPECT_EQ(letters[0].character, 'M');
    EXPECT_EQ(letters[0].spawnMs, 52400.0f);

    // The list still holds table 2's 117 letters here, so a table number without captions has to
    // empty it.
    timeline::buildLetters(0, letters);
    EXPECT_TRUE(letters.empty());
}

TEST(Captions, RebuildKeepsStorage)
{
    std::vector<timeline::LetterRecord> letters;
    // The longer table goes first: its 117 letters leave room for table 1's 67, so no later
    // rebuild has cause to reallocate.
    timeline::buildLetters(2, letters);
    const size_t capacity = letters.capacity();
    const timeline::LetterRecord* storage = letters.data();
    for (int32_t table : {1, 2, 1, 2}) {
        timeline::buildLetters(table, letters);
        EXPECT_EQ(letters.capacity(), capacity) << table;
        EXPECT_EQ(letters.data(), storage) << table;
    }
}
