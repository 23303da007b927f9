// A picture file, a student's own result, compared with what the right view
// shows: where it first departs, and which known slip of the command that
// made the right view explains its values. The window and the batch tool
// both ask it.
#pragma once

#include "core/Explanation.h"
#include "core/Slip.h"
#include "document/Commands.h"
#include "document/Document.h"
#include "ops/measure/Compare.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixtarel {

// The slips students are known to make in a command, from its op's file;
// none for a command without such a table.
std::span<const Slip> slipsOf(CommandId id);

class FileComparison {
public:
    // Compares `file` with the document's right view as it is now; refuses
    // (std::invalid_argument, naming both sizes) a file of another size.
    FileComparison(const Document &document, PixelRows &&file, const QString &fileName);
    ~FileComparison();

    const QString &fileName() const { return fileName_; }
    const PixelRows &file() const { return file_; }
    const PixelRows &exact() const { return exact_; }
    const Comparison &comparison() const { return comparison_; }
    // "identical" or "N pixels differ ...", as the status bar says it.
    QString summary() const;
    // The command whose result is compared; null when the right view shows
    // the picture as opened.
    const Command *command() const { return command_; }
    std::span<const Slip> slips() const;

    // The slips with the differing pixels each gives, most first: made once.
    const std::vector<SlipShare> &ranking(Progress *progress = nullptr);
    // The slip that gives most of the differences, with its share, or that none does.
    QString rankingText(Progress *progress = nullptr);
    // The slips (by place) that give the file's value at (x, y), in the
    // ranking's order.
    std::vector<int> slipsAt(int x, int y);
    // Whether an explanation of a pixel ends its notes with the ranking over
    // the whole picture: the inspector says it beside each pixel, the batch
    // tool once after the summary.
    enum class WholePicture { Said, Left };
    // At a pixel: the exact value and the file's, at a differing one which
    // slips give the file's value, then how the exact value was computed
    // (from the document, which must still show what was compared).
    Explanation explain(const Document &document, int x, int y, Progress *progress = nullptr,
                        WholePicture whole = WholePicture::Said);
    // The same for an autograder: one JSON object, the exact value's
    // explanation embedded as explanationJson gives it.
    std::string differenceJson(const Document &document, int x, int y, Progress *progress = nullptr);
    // The summary as one JSON object.
    std::string summaryJson(Progress *progress = nullptr);

private:
    QString fileName_;
    PixelRows file_;
    PixelRows exact_;
    PixelRows read_;
    const Command *command_ = nullptr;
    std::int32_t typed_ = 0;
    Comparison comparison_;
    std::unique_ptr<SlipFinder> finder_;
    std::optional<std::vector<SlipShare>> ranking_;
};

} // namespace pixtarel
