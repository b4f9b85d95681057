/*
 * Reads the text score line by line into one grid of cells, then cuts that grid into patterns of
 * at most 64 rows. Lines take effect in the order they stand: a clip must be defined before a line
 * places it, channels must come before length, which sizes the grid, and speed and bpm before a
 * time in seconds is turned into rows. Placement lines write through Reader::put, which merges
 * into what a cell already holds, so a later line wins where two meet. Reading stops at the first
 * bad line.
 */
#include "score.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "chip_instruments.h"

namespace {

// Accepts only a string that is a number to its end, so "12x" fails, and skips a leading plus
// because std::from_chars takes none. value may have changed even when the result is false.
bool toInt(const std::string& s, int& value, int base = 10)
{
    const char* first = s.data();
    if (!s.empty() && s[0] == '+') ++first;
    const auto [end, ec] = std::from_chars(first, s.data() + s.size(), value, base);
    return ec == std::errc() && end == s.data() + s.size() && first != end;
}

bool toDouble(const std::string& s, double& value)
{
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size();
}

// One entry of a clip. used is false for ".", which leaves the grid untouched and lets an earlier
// step's effect run on. hasVolume tells a given volume from none, for which put counts 64.
struct Step {
    bool used = false;
    XmCell cell;
    bool hasVolume = false;
};

// Arpeggios, slides, vibrato, volume slides and retriggers act only on the
// row that carries them, so a step that has one repeats it on every row the
// step lasts.
bool continues(const XmCell& c)
{
    const bool arpeggio = c.effect == 0 && c.param != 0;
    return arpeggio || (c.effect >= 1 && c.effect <= 4) || c.effect == 0xA || c.effect == 27;
}

// step is the number of rows from one entry to the next; instrument is the 1-based number, already
// looked up from its name.
struct Clip {
    int instrument = 0;
    int step = 1;
    std::vector<Step> steps;
};

class Reader {
public:
    Reader(const std::vector<XmInstrument>& instruments, Score& score) : instruments_(instruments), score_(score) {}

    // The first word of a line picks its handler, except between "clip" and "end", where the whole
    // line is steps. The score is filled while reading, so after a false result it holds what came
    // before the bad line.
    bool run(const std::string& path, std::string& error)
    {
        std::ifstream in(path);
        if (!in) {
            error = path + ": cannot open";
            return false;
        }
        std::string line;
        std::string clipName;
        while (std::getline(in, line)) {
            ++lineNumber_;
            // A comment starts with "#" at the start of a line or after a
            // blank, outside quoted text; inside a note it is the sharp sign.
            bool quoted = false;
            for (size_t i = 0; i < line.size(); ++i) {
                // A quote after a backslash does not toggle, so an escaped quote inside a text
                // does not expose a later "#" as a comment.
                if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) quoted = !quoted;
                if (!quoted && line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                    line.erase(i);
                    break;
                }
            }
            std::istringstream s(line);
            std::string word;
            if (!(s >> word)) continue;
            bool ok = true;
            if (!clipName.empty()) {
                if (word == "end") {
                    clipName.clear();
                    continue;
                }
                // The word just read is already the first step, so the line is read again from its
                // start. seekg also clears the end-of-file mark that a line of one word leaves.
                s.seekg(0);
                ok = readSteps(s, clips_[clipName]);
            } else if (word == "song") {
                std::getline(s >> std::ws, score_.name);
            } else if (word == "bpm") {
                ok = static_cast<bool>(s >> score_.bpm) && score_.bpm >= 32 && score_.bpm <= 255;
            } else if (word == "speed") {
                ok = static_cast<bool>(s >> score_.speed) && score_.speed >= 1 && score_.speed <= 31;
            } else if (word == "channels") {
                ok = static_cast<bool>(s >> score_.channels) && score_.channels >= 1 && score_.channels <= 32;
            } else if (word == "length") {
                ok = readTime(s, score_.length) && score_.length > 0;
                // Sizing the grid also clears it, so lines that place notes belong after this one.
                // Cells are addressed by row * channels + channel, so the channel count has to
                // stay the same from here on.
                if (ok) score_.cells.assign(static_cast<size_t>(score_.length * score_.channels), XmCell{});
            } else if (word == "restart") {
                ok = readTime(s, score_.restart);
            } else if (word == "clip") {
                ok = readClipHeader(s, clipName);
            } else if (word == "at") {
                ok = readAt(s);
            } else if (word == "seq") {
                ok = readSeq(s);
            } else if (word == "hit") {
                ok = readHit(s);
            } else if (word == "type") {
                ok = readType(s);
            } else {
                ok = fail("unknown word " + word);
            }
            if (!ok) {
                // Handlers that record no reason, such as the range checks above, are reported as
                // "bad line".
                error = path + ":" + std::to_string(lineNumber_) + ": " + (error_.empty() ? "bad line" : error_);
                return false;
            }
        }
        return true;
    }

private:
    bool fail(const std::string& why)
    {
        error_ = why;
        return false;
    }

    bool readTime(std::istringstream& s, int& rows)
    {
        std::string t;
        if (!(s >> t)) return fail("time expected");
        return parseTime(t, rows);
    }

    bool parseTime(const std::string& t, int& rows)
    {
        // The search starts at 1 so that a plus in front stays with the head, where toInt accepts
        // it.
        const size_t plus = t.find('+', 1);
        const std::string head = t.substr(0, plus);
        int extra = 0;
        if (plus != std::string::npos && !toInt(t.substr(plus + 1), extra)) return fail("bad time " + t);
        if (!head.empty() && head.back() == 's') {
            double seconds = 0;
            if (!toDouble(head.substr(0, head.size() - 1), seconds)) return fail("bad time " + t);
            // A tick lasts 2.5 / bpm seconds and a row lasts speed ticks. At speed 6 and 125 bpm a
            // row is 0.12 s, so "3s+4" gives 25 + 4 = 29 rows.
            const double rowSeconds = score_.speed * 2.5 / score_.bpm;
            rows = static_cast<int>(std::lround(seconds / rowSeconds)) + extra;
            return true;
        }
        if (!toInt(head, rows)) return fail("bad time " + t);
        rows += extra;
        return true;
    }

    bool readClipHeader(std::istringstream& s, std::string& clipName)
    {
        std::string instrument;
        Clip clip;
        if (!(s >> clipName >> instrument >> clip.step)) return fail("clip NAME INSTRUMENT STEP expected");
        clip.instrument = chipInstrumentNumber(instruments_, instrument);
        if (clip.instrument == 0) return fail("unknown instrument " + instrument);
        // A second clip of the same name replaces the first for the lines that follow; cells
        // already placed stay as they are.
        clips_[clipName] = clip;
        return true;
    }


    // Splits the token at colons into a note or sign and its modifiers: "C4:v32:a47" is C in
    // octave 4 at volume 32 with arpeggio 0x47. A cell has one effect, so the last effect modifier
    // wins, while a volume has its own column and combines with it. Volumes are decimal, effect
    // parameters hex.
    bool parseStep(const std::string& token, int instrument, Step& step)
    {
        step = Step{};
        std::vector<std::string> parts;
        std::stringstream ts(token);
        for (std::string p; std::getline(ts, p, ':');) parts.push_back(p);
        if (parts.empty()) return fail("empty step");
        const std::string& head = parts[0];
        step.used = true;
        if (head == ".") {
            step.used = false;
            return true;
        } else if (head == "-") {
            // 97 is the key-off note of the XM format.
            step.cell.note = 97;
        } else if (head == "^") {
            // Volume column values 0x10 to 0x50 set volumes 0 to 64, so this silences the channel
            // without a key-off.
            step.cell.volume = 0x10;
            step.hasVolume = true;
        } else if (head == "~") {
        } else if (head == "x" || head == "o") {
            // Both signs play C-4 (1 + 4 * 12), "o" more softly at volume 36 of 64.
            step.cell.note = 49;
            step.cell.instrument = static_cast<uint8_t>(instrument);
            if (head == "o") step.cell.volume = 0x10 + 36, step.hasVolume = true;
        } else {
            static const std::map<char, int> names{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                   {'G', 7}, {'A', 9}, {'B', 11}};
            auto n = names.find(head[0]);
            if (n == names.end() || head.size() < 2) return fail("bad note " + head);
            int semitone = n->second;
            size_t i = 1;
            if (head[i] == '#') ++semitone, ++i;
            if (i >= head.size() || !std::isdigit(static_cast<unsigned char>(head[i]))) return fail("bad note " + head);
            const int octave = head[i] - '0';
            // Note 1 is C in octave 0, so "A#4" gives 1 + 48 + 10 = 59.
            step.cell.note = static_cast<uint8_t>(1 + octave * 12 + semitone);
            step.cell.instrument = static_cast<uint8_t>(instrument);
        }
        for (size_t k = 1; k < parts.size(); ++k) {
            const std::string& p = parts[k];
            if (p.size() < 2) return fail("bad modifier " + p);
            const std::string arg = p.substr(1);
            int value = 0;
            if (p[0] == 'v') {
                if (!toInt(arg, value) || value < 0 || value > 64) return fail("bad volume " + p);
                step.cell.volume = static_cast<uint8_t>(0x10 + value), step.hasVolume = true;
                continue;
            }
            if (!toInt(arg, value, 16) || value < 0 || value > 255) return fail("bad modifier " + p);
            const uint8_t param = static_cast<uint8_t>(value);
            switch (p[0]) {
            case 'a': step.cell.effect = 0x0, step.cell.param = param; break;
            case 'u': step.cell.effect = 0x1, step.cell.param = param; break;
            case 'd': step.cell.effect = 0x2, step.cell.param = param; break;
            case 'g': step.cell.effect = 0x3, step.cell.param = param; break;
            case 'b': step.cell.effect = 0x4, step.cell.param = param; break;
            case 's': step.cell.effect = 0xA, step.cell.param = param; break;
            // Effect 0xE holds several commands, and the high digit 0xC selects the note cut. Only
            // the low digit of the value is kept: "c3" gives 0xC3, a cut at tick 3.
            case 'c': step.cell.effect = 0xE, step.cell.param = static_cast<uint8_t>(0xC0 | (value & 15)); break;
            case 'r': step.cell.effect = 27, step.cell.param = param; break;
            default: return fail("bad modifier " + p);
            }
        }
        return true;
    }

    // Appends to the clip, so its steps can run over several lines; a "|" between them has no
    // effect.
    bool readSteps(std::istringstream& s, Clip& clip)
    {
        for (std::string token; s >> token;) {
            if (token == "|") continue;
            Step step;
            if (!parseStep(token, clip.instrument, step)) return false;
            clip.steps.push_back(step);
        }
        return true;
    }

    bool channel(const std::string& word, int& c)
    {
        if (!toInt(word, c) || c < 1 || c > score_.channels) return fail("bad channel " + word);
        c -= 1;
        return true;
    }

    // Merges a step into one cell. Only the parts the step carries replace what is there, so a
    // note and an effect from different lines can share a cell. Rows outside the song are dropped
    // without an error, which lets a clip run past the end.
    void put(int row, int ch, const Step& step, int transpose, int volumePercent)
    {
        if (!step.used || row < 0 || row >= score_.length) return;
        XmCell& cell = score_.cells[static_cast<size_t>(row * score_.channels + ch)];
        XmCell add = step.cell;
        // Key-off stays as it is, since a transposed 97 would no longer be one.
        if (add.note > 0 && add.note < 97) add.note = static_cast<uint8_t>(add.note + transpose);
        if (volumePercent != 100 && add.note > 0 && add.note < 97) {
            // A note without a volume counts as 64: at 50 percent it gets 0x10 + 32, and one with
            // v20 gets 0x10 + 10. A volume change without a note is not scaled.
            const int v = step.hasVolume ? add.volume - 0x10 : 64;
            add.volume = static_cast<uint8_t>(0x10 + v * volumePercent / 100);
        }
        if (add.note) cell.note = add.note, cell.instrument = add.instrument;
        if (add.volume) cell.volume = add.volume;
        // Both are tested because an arpeggio has effect number 0 and other effects may have
        // parameter 0.
        if (add.effect || add.param) cell.effect = add.effect, cell.param = add.param;
    }

    // Covers the rows from "from" up to but not including "to". The step carries no note or
    // volume, so put keeps those already on the rows.
    void hold(int from, int to, int ch, const XmCell& cell)
    {
        Step effect;
        effect.used = true;
        effect.cell.effect = cell.effect;
        effect.cell.param = cell.param;
        for (int r = from; r < to; ++r) put(r, ch, effect, 0, 100);
    }

    // Returns the rows the clip takes, trailing "." steps included, so that callers can place the
    // next one right behind it.
    int place(int row, int ch, const Clip& clip, int transpose, int volume, int instrument = 0)
    {
        const int n = static_cast<int>(clip.steps.size());
        for (int i = 0; i < n; ++i) {
            Step step = clip.steps[static_cast<size_t>(i)];
            // Only steps that start a note carry an instrument; key-offs and bare effects stay
            // without one.
            if (instrument && step.cell.instrument) step.cell.instrument = static_cast<uint8_t>(instrument);
            const int at = row + i * clip.step;
            put(at, ch, step, transpose, volume);
            // The effect runs until the next step other than ".". In a clip with step 2, "C4:a47 .
            // E4" puts it on row 0 and hold adds rows 1 to 3, since E4 comes on row 4. A "~" ends
            // it too, without a new note. With no such step left, it runs to the end of the clip.
            if (step.used && continues(step.cell)) {
                int next = i + 1;
                while (next < n && !clip.steps[static_cast<size_t>(next)].used) ++next;
                hold(at + 1, row + next * clip.step, ch, step.cell);
            }
        }
        return static_cast<int>(clip.steps.size()) * clip.step;
    }

    bool findClip(const std::string& name, const Clip*& clip)
    {
        auto found = clips_.find(name);
        if (found == clips_.end()) return fail("unknown clip " + name);
        clip = &found->second;
        return true;
    }

    // at TIME CHANNEL CLIP [xN] [+T|-T] [vP] [@INSTRUMENT]
    bool readAt(std::istringstream& s)
    {
        std::string t, c, name;
        if (!(s >> t >> c >> name)) return fail("at TIME CHANNEL CLIP expected");
        int row = 0, ch = 0, times = 1, transpose = 0, volume = 100, instrument = 0;
        const Clip* clip = nullptr;
        if (!parseTime(t, row) || !channel(c, ch) || !findClip(name, clip)) return false;
        // Options may come in any order, and the last of a kind counts. An unknown instrument
        // after "@" gives 0 and so ends as a bad option.
        for (std::string o; s >> o;) {
            bool ok = true;
            if (o[0] == 'x') ok = toInt(o.substr(1), times);
            else if (o[0] == '+' || o[0] == '-') ok = toInt(o, transpose);
            else if (o[0] == 'v') ok = toInt(o.substr(1), volume);
            else if (o[0] == '@' && (instrument = chipInstrumentNumber(instruments_, o.substr(1))) != 0) {
            } else ok = false;
            if (!ok) return fail("bad option " + o);
        }
        // Each round starts where the last one ended: x3 with a clip of 16 rows fills 48.
        for (int k = 0; k < times; ++k) row += place(row, ch, *clip, transpose, volume, instrument);
        return true;
    }

    // seq TIME CHANNEL CLIP[:T] ... : clips one after the other
    bool readSeq(std::istringstream& s)
    {
        std::string t, c;
        if (!(s >> t >> c)) return fail("seq TIME CHANNEL CLIPS expected");
        int row = 0, ch = 0;
        if (!parseTime(t, row) || !channel(c, ch)) return false;
        for (std::string item; s >> item;) {
            if (item == "|") continue;
            // "riff:-5" places the clip five semitones lower. Without a colon, substr takes the
            // whole item as the name.
            const size_t colon = item.find(':');
            const Clip* clip = nullptr;
            if (!findClip(item.substr(0, colon), clip)) return false;
            int transpose = 0;
            if (colon != std::string::npos && !toInt(item.substr(colon + 1), transpose))
                return fail("bad transpose " + item);
            row += place(row, ch, *clip, transpose, 100);
        }
        return true;
    }

    // hit TIME CHANNEL INSTRUMENT STEP [ROWS]: a continuing effect lasts ROWS
    bool readHit(std::istringstream& s)
    {
        std::string t, c, instrument, token;
        if (!(s >> t >> c >> instrument >> token)) return fail("hit TIME CHANNEL INSTRUMENT STEP expected");
        int rows = 1;
        std::string extra;
        // With no count on the line the extraction fails, rows stays 1 and the hold below covers
        // no rows.
        if (s >> extra && !toInt(extra, rows)) return fail("bad row count " + extra);
        int row = 0, ch = 0;
        if (!parseTime(t, row) || !channel(c, ch)) return false;
        const int number = chipInstrumentNumber(instruments_, instrument);
        if (number == 0) return fail("unknown instrument " + instrument);
        Step step;
        if (!parseStep(token, number, step)) return false;
        put(row, ch, step, 0, 100);
        if (continues(step.cell)) hold(row + 1, row + rows, ch, step.cell);
        return true;
    }

    // type TIME CHANNEL INSTRUMENT STEP NOTE[,NOTE...] "TEXT": one hit for
    // every character of TEXT but blanks, STEP rows apart, the notes taken
    // in turn; a line of the captions, spelled out as it appears.
    bool readType(std::istringstream& s)
    {
        std::string t, c, instrument, stepText, notes;
        if (!(s >> t >> c >> instrument >> stepText >> notes)) return fail("type TIME CHANNEL INSTRUMENT STEP NOTES TEXT");
        int row = 0, ch = 0, step = 0;
        if (!parseTime(t, row) || !channel(c, ch) || !toInt(stepText, step)) return false;
        const int number = chipInstrumentNumber(instruments_, instrument);
        if (number == 0) return fail("unknown instrument " + instrument);
        std::vector<Step> cycle;
        std::stringstream ns(notes);
        for (std::string n; std::getline(ns, n, ',');) {
            Step one;
            if (!parseStep(n, number, one)) return false;
            cycle.push_back(one);
        }
        std::string rest;
        std::getline(s, rest);
        // The first and last quotes of the line enclose the text, so quotes between them belong to
        // it.
        const size_t open = rest.find('"'), close = rest.rfind('"');
        if (cycle.empty() || open == std::string::npos || close <= open) return fail("quoted text expected");
        size_t played = 0;
        int column = 0;
        // column counts blanks, played does not: "A B" with step 2 and notes C4,E4 plays C4 on the
        // first row, nothing two rows on and E4 four rows on. An escaped quote takes one column.
        for (size_t i = open + 1; i < close; ++i, ++column) {
            if (rest[i] == '\\' && i + 1 < close) ++i;   // \" stands for a quote of the text
            if (rest[i] != ' ') put(row + column * step, ch, cycle[played++ % cycle.size()], 0, 100);
        }
        return true;
    }

    const std::vector<XmInstrument>& instruments_;
    Score& score_;
    std::map<std::string, Clip> clips_;
    int lineNumber_ = 0;
    std::string error_;
};

}  // namespace

bool readScore(const std::string& path, const std::vector<XmInstrument>& instruments, Score& score,
               std::string& error)
{
    Reader reader(instruments, score);
    return reader.run(path, error);
}

XmModule arrangeModule(const Score& score, std::vector<XmInstrument> instruments)
{
    XmModule m;
    m.name = score.name;
    m.channels = score.channels;
    m.speed = score.speed;
    m.bpm = score.bpm;
    m.instruments = std::move(instruments);
    // Appends the rows in pieces of 64, the last one possibly shorter, and lists each new pattern
    // once in the order list, so patterns play in the order they are made.
    auto cut = [&](int from, int to) {
        for (int r = from; r < to; r += 64) {
            XmPattern p;
            p.rows = std::min(64, to - r);
            p.cells.assign(score.cells.begin() + static_cast<long>(r) * score.channels,
                           score.cells.begin() + static_cast<long>(r + p.rows) * score.channels);
            m.orders.push_back(static_cast<uint8_t>(m.patterns.size()));
            m.patterns.push_back(std::move(p));
        }
    };
    // Cutting up to the restart row first makes a pattern begin exactly there, because the order
    // list can only loop back to an entry of its own. With restart 40 and length 200 the patterns
    // have 40, 64, 64 and 32 rows and m.restart is 1; with restart 0 the first cut adds nothing.
    cut(0, score.restart);
    m.restart = static_cast<int>(m.orders.size());
    cut(score.restart, score.length);
    return m;
}
