/*
 * Explains a pixel of a GIF by decoding the file again with a pen that notes origins instead of
 * painting. explainPixel() asks originOf() for the code that gave the pixel its index, then
 * colourOf() turns that index into a colour and cites the table's bytes. The first trace walks the
 * whole frame and leaves checkpoints; later ones resume from the nearest usable checkpoint under
 * the same mutex. Before each trace the frame's description is read again and compared with the
 * one kept from Open, so a changed file is reported rather than explained wrongly.
 */
#include "fileio/gif/GifSource.h"

#include "fileio/FileNames.h"
#include "fileio/gif/GifFile.h"
#include "fileio/shared/FileSource.h"

#include <QFile>

#include <mutex>
#include <string>
#include <vector>

namespace pixtarel {
namespace {

using namespace source;
using namespace gif;

// Where the data fed to the decoder stands: how many of its bytes were fed,
// and where the last few lie in the file (a code starts at most three bytes
// back).
struct Stream {
    std::uint64_t fed = 0;
    std::array<std::uint64_t, 4> offsets{};
    // Must be called for a byte before the decoder gets it, as Tracer::code() counts back from
    // fed. The slots are used in a ring: the fifth byte (fed is 4) overwrites slot 0.
    void feeding(std::uint64_t offset) { offsets[fed++ % offsets.size()] = offset; }
};

// What gave a pixel its index: the code whose string held it.
struct Origin {
    bool written = false;
    int index = 0;
    std::uint64_t number = 0;     // among the frame's decoded indexes, from 0
    int code = 0, codeWidth = 0;
    std::uint64_t codeByte = 0;   // the byte holding the code's first bit
    int codeBit = 0;              // that bit, from the lowest
    std::uint64_t codeFirst = 0;  // the number of the code's first index
    bool codeIsIndex = false;     // the first code after a clear code, taken as an index
    int copiedFrom = -1;          // the row an interlaced pass's spreading copied it from
};

// Follows the pixels of one column (none: -1) as the pen writes them.
class Tracer {
public:
    // Keeps a reference to the stream, which must outlive the tracer and be updated in place.
    // There is one Origin for each screen row, so y has to lie within the screen.
    Tracer(const Stream &stream, int column, int rows) : stream_(stream), column_(column), rows_(static_cast<std::size_t>(rows)) {}

    void set(int x, int y, int index, std::uint64_t number)
    {
        if (x == column_)
            note(y, index, number);
    }
    void setReversed(int x, int y, const std::uint16_t *indexes, int n, std::uint64_t number)
    {
        // The indexes are stored last first. With x 10, n 4 and column 12, i is 2: the pixel takes
        // indexes[1], and its number is the run's first number plus 2.
        const int i = column_ - x;
        if (i >= 0 && i < n)
            note(y, indexes[n - 1 - i], number + static_cast<std::uint64_t>(i));
    }
    void spread(int y, int left, int span, int rows)
    {
        if (column_ < left || column_ >= left + span)
            return;
        for (int i = 1; i <= rows; ++i) {
            Origin &to = rows_[static_cast<std::size_t>(y + i)];
            // The whole origin is copied, so the copy still names the code that gave the source
            // row its index. If the source row was not written, the copy stays unwritten as well.
            to = rows_[static_cast<std::size_t>(y)];
            to.copiedFrom = y;
        }
    }
    void code(int code, int width, int bitsBack, bool asIndex, std::uint64_t placed)
    {
        takesFirst_ = asIndex;
        // bitsBack counts from the code's first bit to the end of the bytes fed. With 5 bytes fed
        // and 13 bits back, the code starts at bit 40 - 13 = 27, which is bit 3 of the byte
        // numbered 3, and that byte's file offset is in slot 3.
        const std::uint64_t bit = stream_.fed * 8 - static_cast<std::uint64_t>(bitsBack);
        code_ = code;
        codeWidth_ = width;
        codeByte_ = stream_.offsets[(bit / 8) % stream_.offsets.size()];
        codeBit_ = static_cast<int>(bit % 8);
        codeFirst_ = placed;
    }
    const Origin &at(int y) const { return rows_[static_cast<std::size_t>(y)]; }

private:
    void note(int y, int index, std::uint64_t number)
    {
        // Uses the code last given to code(), so a code must be announced before its indexes are
        // written. The final -1 marks the row as put directly, replacing an earlier copy's mark.
        rows_[static_cast<std::size_t>(y)] = {true, index, number, code_, codeWidth_, codeByte_, codeBit_, codeFirst_, takesFirst_, -1};
    }

    const Stream &stream_;
    int column_;
    std::vector<Origin> rows_;
    int code_ = 0, codeWidth_ = 0, codeBit_ = 0;
    std::uint64_t codeByte_ = 0, codeFirst_ = 0;
    bool takesFirst_ = false;
};

using Pen = FramePen<Tracer>;

// The walk through the codes at some point: enough to go on from there.
struct Checkpoint {
    // The decoder, pen and stream have to be saved at the same moment, between two bytes. The
    // tracer's rows are not saved, so a resumed walk knows nothing of indexes put before the
    // checkpoint.
    LzwDecoder lzw;
    Pen pen;
    Stream stream;
    std::uint64_t offset = 0; // of the next byte to read
    int blockLeft = 0;        // bytes left in the sub-block being read
};

// What the frame's description read at Open must still be.
bool sameFrame(const Frame &a, const Frame &b)
{
    const auto key = [](const Frame &f) {
        const Placement &p = f.place;
        // Everything is widened to one integer type so that a single array comparison covers it.
        // dataAt is included because checkpoints hold absolute file offsets, which would be wrong
        // if the data had moved.
        return std::array<std::int64_t, 14>{p.screenWidth, p.screenHeight, p.left, p.top, p.width, p.height, p.interlaced,
                                            f.local, f.localCount, f.global, f.globalCount, f.transparent,
                                            f.minimumSize, static_cast<std::int64_t>(f.dataAt)};
    };
    return key(a) == key(b) && a.shades == b.shades;
}

// The object is used through const methods, yet tracing caches its progress, hence the mutable
// members. The frame's description is copied in at construction and not changed afterwards.
class GifSource final : public FileSource {
public:
    GifSource(const QString &path, const FileStamp &stamp, const Frame &frame) : FileSource(path, stamp), f_(frame) {}

private:
    const Placement &place() const { return f_.place; }

    std::string describe() const override
    {
        const Placement &p = place();
        std::string text = "\"" + fileName(path()) + "\" is a GIF (" + (f_.gif89 ? "89a" : "87a") + ") with a screen of "
            + intText(p.screenWidth) + " × " + intText(p.screenHeight) + "; its first frame is " + intText(p.width) + " × "
            + intText(p.height) + " at " + placeText(p.left, p.top) + (p.interlaced ? ", interlaced" : "")
            + ", its indexes choosing from its " + (f_.local ? "local" : "global") + " colour table of "
            + intText(f_.tableCount()) + " entries";
        if (f_.transparent >= 0)
            text += ", index " + intText(f_.transparent) + " transparent";
        return text + ".";
    }

    std::array<std::int64_t, 2> sizeAtOpen() const override { return {place().screenWidth, place().screenHeight}; }

    // Whether a row's index, once put, is its last: each row is put by one
    // pass only, unless the frame has fewer than 5 rows on the screen.
    bool putOnce() const
    {
        const Placement &p = place();
        // The frame is cut at the screen's bottom before its rows are counted. An interlaced frame
        // 10 rows high at top 97 on a screen of 100 shows rows 97 to 99: 99 - 97 is 2, below 4, so
        // its rows may be put more than once.
        return !p.interlaced || std::min(p.top + p.height, p.screenHeight) - 1 - p.top >= 4;
    }

    // The pass that puts row y, in the order the pen goes (0 when not interlaced).
    int passOf(int y) const
    {
        if (!place().interlaced)
            return 0;
        const int r = y - place().top;
        // Passes go by the row within the frame, not on the screen. With top 10, row 16 gives r =
        // 6: not 0 or 4 modulo 8, but 2 modulo 4, so pass 3. Odd values of r fall to pass 4. The
        // row must not lie above the frame.
        return r % 8 == 0 ? 1 : r % 8 == 4 ? 2 : r % 4 == 2 ? 3 : 4;
    }

    // Walks the codes from `from` (the frame's start when null) until the
    // pixel's own index is put, or to the data's end; checkpoints are made
    // along the way when asked. Throws Changed when the codes no longer
    // decode as they did at Open.
    Origin walk(QIODevice &file, const Checkpoint *from, int x, int y, bool record) const
    {
        Stream stream;
        Tracer tracer(stream, x, place().screenHeight);
        LzwDecoder lzw(f_.minimumSize);
        Pen pen(tracer, place(), f_.spreads());
        std::uint64_t offset = f_.dataAt;
        int blockLeft = 0;
        if (from) {
            lzw = from->lzw;
            pen = from->pen;
            // The saved pen was drawing to the recording walk's tracer, a local that is gone by
            // now, so it has to be pointed at this walk's tracer before any byte is fed.
            pen.draw(tracer);
            // Assigned in place, since the tracer refers to this very object. The restored count
            // and offsets let a code that began before the checkpoint still be located.
            stream = from->stream;
            offset = from->offset;
            blockLeft = from->blockLeft;
        }
        FileBytes in(file);
        if (!in.seek(offset))
            throw Unreadable("it cannot be read at byte " + intText(static_cast<std::int64_t>(offset)));
        // Stopping early is right only when a row's first own put is also its last. The recording
        // walk passes column -1 and so runs to the end of the data.
        const bool stopAtPut = putOnce() && x >= 0;
        // Spaces the checkpoints by indexes placed, which limits the memory they take. A 4000 ×
        // 3000 frame gives 11718, so 65536 is used; a 20000 × 10000 frame gives 195312. The cast
        // makes the product 64-bit, as an int could overflow.
        const std::uint64_t every = std::max<std::uint64_t>(65536, std::uint64_t(place().width) * place().height / 1024);
        std::uint64_t nextMark = pen.placed() + every;
        for (;;) {
            if (blockLeft == 0) {
                std::uint8_t size;
                if (!in.next(size))
                    throw Changed("its LZW data now ends before its end mark");
                if (size == 0)
                    break;
                blockLeft = size;
            }
            // Done after a sub-block's size has been read and before the next data byte, so the
            // saved offset points at data and blockLeft is above 0. A resumed walk reads that same
            // byte first.
            if (record && pen.placed() >= nextMark) {
                checkpoints_.push_back({lzw, pen, stream, in.offset(), blockLeft});
                nextMark = pen.placed() + every;
            }
            std::uint8_t byte;
            // Taken before the read, which moves the offset on: the tracer needs the position of
            // the byte itself.
            const std::uint64_t at = in.offset();
            if (!in.next(byte))
                throw Changed("its LZW data now ends before its end mark");
            --blockLeft;
            stream.feeding(at);
            if (!lzw.feed(byte, pen))
                throw Changed("its LZW codes no longer decode");
            // A copied index does not end the walk, because a later pass may still put the row's
            // own.
            if (stopAtPut && y >= 0 && tracer.at(y).written && tracer.at(y).copiedFrom < 0)
                return tracer.at(y);
        }
        // Reached at the end mark: the row then holds its last put, a copy from spreading, or
        // nothing, and callers tell these apart by written and copiedFrom.
        return y >= 0 ? tracer.at(y) : Origin{};
    }

    // The pixel's origin, from the nearest checkpoint before its row's pass
    // put it; the first call walks the whole frame once, to check it decodes
    // as at Open and to leave checkpoints.
    Origin originOf(QFile &file, int x, int y) const
    {
        FileBytes head(file);
        const std::optional<Frame> now = readFrame(head);
        if (!now || !sameFrame(*now, f_))
            throw Changed("its header, colour table or frame is no longer the one read at Open");
        // Held to the end of the call, so walks on one source run one at a time and the
        // checkpoints cannot change while a pointer to one is in use.
        const std::lock_guard lock(mutex_);
        if (!walked_) {
            // Drops what an earlier first walk left if it ended in an exception not caught below;
            // otherwise its checkpoints would be doubled and out of order.
            checkpoints_.clear();
            try {
                walk(file, nullptr, -1, -1, true);
            } catch (const Changed &why) {
                // walked_ stays false here, so the next call tries the full walk again.
                checkpoints_.clear();
                throw Unreadable(std::string(why.what()) + ": Pixtarel's decoder leaves such a file to Qt's reader, "
                                                           "whose decoding is not traced, unless the file changed since");
            }
            walked_ = true;
        }
        const Checkpoint *from = nullptr;
        if (putOnce()) {
            const int pass = passOf(y);
            for (const Checkpoint &c : checkpoints_) {
                // Checkpoints are in walking order, so the search can stop at the first one too
                // late. One on row y itself is refused, since the pen may already be past the
                // pixel's column. For row 6 of an interlaced frame at top 0 (pass 3), a checkpoint
                // in pass 3 at row 2 serves, one at row 6 does not.
                if (c.pen.pass() > pass || (c.pen.pass() == pass && c.pen.row() >= y))
                    break;
                from = &c;
            }
        }
        const Origin found = walk(file, from, x, y, false);
        // Not put by its own pass: what spreading left there shows only in a
        // walk from the start.
        if (from && (!found.written || found.copiedFrom >= 0))
            return walk(file, nullptr, x, y, false);
        return found;
    }

    // Adds the part about the file first and then the one about the colour, and returns the colour
    // they lead to. The codes are traced only when the pixel is in the frame's columns and not
    // above it.
    Rgb explainPixel(Explanation &e, int x, int y) const override
    {
        const Placement &p = place();
        QFile file;
        if (!openToRead(file, path()))
            throw Unreadable("it cannot be opened");
        ExplainPart where{"In the file", {}};
        // The frame's bottom is not tested here: for a row below it, the trace itself tells
        // whether an index was put.
        const bool inFrameColumns = x >= p.left && x < p.left + p.width && y >= p.top;
        const Origin o = inFrameColumns ? originOf(file, x, y) : Origin{};
        if (!o.written) {
            const NumberedText frame = "The first frame (" + intText(p.width) + " × " + intText(p.height) + " at "
                + placeText(p.left, p.top) + ")";
            if (f_.around < 0) {
                where.steps.push_back({frame + " puts no index here, and nothing fills the screen around it: the reader "
                                           "leaves the pixel black.",
                                       ""});
                e.parts.push_back(std::move(where));
                return {0, 0, 0};
            }
            where.steps.push_back({frame + " puts no index here: the reader fills the screen around it with the "
                                       + (f_.transparent >= 0 ? "transparent index" : "screen's background index"),
                                   intText(f_.around)});
            // Has to be added before colourOf(), which appends the colour table's part after it.
            e.parts.push_back(std::move(where));
            return colourOf(file, e, f_.around);
        }
        // Index numbers run along the rows in the order sent, so division gives the place: with a
        // width of 100, number 250 is row 2 as sent, column 50. For an interlaced frame that row
        // is not the one on the screen.
        const auto width = static_cast<std::uint64_t>(p.width);
        where.steps.push_back({"The frame's indexes are LZW codes from byte " + intText(static_cast<std::int64_t>(f_.dataAt))
                                   + " on, in sub-blocks, read lowest bit first from a code size of "
                                   + intText(f_.minimumSize + 1) + " bits.",
                               ""});
        if (o.copiedFrom >= 0)
            where.steps.push_back({"The reader copies each row of an interlaced frame's first three passes over the rows "
                                       "below it until later passes put theirs; none put an index here, so the pixel "
                                       "holds row " + intText(o.copiedFrom) + "'s.",
                                   ""});
        where.steps.push_back({"Counted from 0 as the codes give them, the frame's index number "
                                   + intText(static_cast<std::int64_t>(o.number)) + (o.copiedFrom >= 0 ? " is the one copied here: row " : " is this pixel's: row ")
                                   + intText(static_cast<std::int64_t>(o.number / width)) + " as sent"
                                   + (p.interlaced ? " (interlaced, pass " + intText(passOf(o.copiedFrom >= 0 ? o.copiedFrom : y)) + ")" : "")
                                   + ", column " + intText(static_cast<std::int64_t>(o.number % width)) + ".",
                               ""});
        where.steps.push_back({"The code that gives it starts at byte " + intText(static_cast<std::int64_t>(o.codeByte)) + ", bit "
                                   + intText(o.codeBit) + ", " + intText(o.codeWidth) + " bits wide",
                               intText(o.code)});
        // For a longer string the place within it is the difference of two numbers: index 250 from
        // a code whose first index is 247 is the string's number 3.
        if (o.codeIsIndex)
            where.steps.push_back({"The first code after a clear code is an index itself", intText(o.index)});
        else
            where.steps.push_back({"Code " + intText(o.code) + " stands for a string of indexes the codes before it built; the "
                                       "pixel's is its number " + intText(static_cast<std::int64_t>(o.number - o.codeFirst))
                                       + " (from 0)",
                                   intText(o.index)});
        e.parts.push_back(std::move(where));
        return colourOf(file, e, o.index);
    }

    // The colour an index chooses, with the table entry's bytes.
    Rgb colourOf(QFile &file, Explanation &e, int index) const
    {
        // The same mask the decoding canvas applies, so index 300 chooses entry 44 here as it does
        // in the picture.
        const int entryIndex = index & 0xFF;
        const std::uint32_t shade = f_.shades[static_cast<std::size_t>(entryIndex)];
        // Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest 8: a shade of
        // 0x00FF8040 gives 255, 128, 64. The top byte is left out.
        const Rgb rgb{static_cast<int>(shade >> 16 & 0xFF), static_cast<int>(shade >> 8 & 0xFF), static_cast<int>(shade & 0xFF)};
        ExplainPart entry{"Colour table entry " + intText(entryIndex), {}};
        if (entryIndex != index)
            entry.steps.push_back({"The reader keeps the low 8 bits of index " + intText(index), intText(entryIndex)});
        index = entryIndex;
        const int count = f_.tableCount();
        if (!f_.hasTable()) {
            entry.steps.push_back({"The file has no colour table: the reader gives index " + intText(index)
                                       + (index > count ? ", beyond the " + intText(count) + " its code size allows, white"
                                                        : " black"),
                                   rgbText(rgb)});
        } else if (index >= count) {
            entry.steps.push_back({"The " + std::string(f_.local ? "local" : "global") + " table holds " + intText(count)
                                       + " entries, so index " + intText(index) + " has none: the reader gives it white",
                                   rgbText(rgb)});
        } else {
            // With a table at byte 13, entry 5 starts at 13 + 3 × 5 = 28.
            const std::uint64_t at = f_.tableAt() + 3u * static_cast<unsigned>(index);
            if (!file.seek(static_cast<qint64>(at)))
                throw Unreadable("it cannot be read at byte " + intText(static_cast<std::int64_t>(at)));
            // These bytes are read only to be shown; the colour returned comes from the shades
            // kept since Open, which originOf() compares with the file's.
            const QByteArray b = file.read(3);
            if (b.size() != 3)
                throw Unreadable("it ends before byte " + intText(static_cast<std::int64_t>(at + 3)));
            entry.steps.push_back({"The " + std::string(f_.local ? "local" : "global") + " table starts at byte "
                                       + intText(static_cast<std::int64_t>(f_.tableAt())) + ", 3 bytes an entry: entry "
                                       + intText(index) + " starts at byte " + intText(static_cast<std::int64_t>(f_.tableAt()))
                                       + " + 3 × " + intText(index),
                                   intText(static_cast<std::int64_t>(at))});
            const std::vector<unsigned char> bytes(b.begin(), b.end());
            entry.steps.push_back({"Its bytes (red, green, blue), in hex", hexBytes(bytes)});
            entry.steps.push_back({"Red, green and blue", rgbText(rgb)});
        }
        // Compared after the mask, so an index whose low 8 bits match counts as transparent too.
        // The colour returned is the same either way.
        if (index == f_.transparent)
            entry.steps.push_back({"It is the transparent index: the reader clears the pixel's fourth byte and keeps "
                                   "the colour's.",
                                   ""});
        e.parts.push_back(std::move(entry));
        return rgb;
    }

    Frame f_;
    // Guards walked_ and checkpoints_ below.
    mutable std::mutex mutex_;
    mutable bool walked_ = false;
    mutable std::vector<Checkpoint> checkpoints_;
};

} // namespace

// Returns null when the file cannot be opened, has another signature, or has a frame description
// that readFrame() does not give, so callers must check. Only the description is read here;
// whether the codes decode is found out at the first trace.
std::shared_ptr<const PictureSource> gifSource(const QString &path, const FileStamp &stamp)
{
    QFile file;
    // peek() leaves the position at 0, where readFrame() has to start. A file shorter than 6 bytes
    // gives a shorter result, which matches neither signature.
    if (!openToRead(file, path) || (file.peek(6) != "GIF87a" && file.peek(6) != "GIF89a"))
        return nullptr;
    FileBytes in(file);
    if (const std::optional<Frame> frame = readFrame(in))
        return std::make_shared<GifSource>(path, stamp, *frame);
    return nullptr;
}

} // namespace pixtarel
