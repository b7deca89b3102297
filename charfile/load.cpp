/*
 * Turns one read of a file into either a full set of levels with its message or a single reason
 * for rejection. LoadLevels makes the Snapshot and hands it to CheckLevels, which a caller holding
 * its own snapshot can use directly.
 */
#include "charfile/load.h"

#include "charfile/snapshot.h"
#include "runtime/error.h"
#include "runtime/line_reader.h"
#include "runtime/system_error.h"

namespace CharFile {

LoadOutcome CheckLevels(const Snapshot& snapshot)
{
    if (snapshot.notRegularFile())
        return Rejected { Rejection::NotRegularFile };
    if (snapshot.keepsChanging())
        return Rejected { Rejection::KeepsChanging };
    if (const std::optional<int> line = snapshot.longLine())
        return Rejected { .why = Rejection::LineTooLong, .line = *line };
    // Must precede the general test below, which would report this nonzero error as Unreadable.
    if (snapshot.error() == Err::InputPastEnd)
        return Rejected { Rejection::Empty };
    if (snapshot.error() != 0)
        return Rejected { Rejection::Unreadable, snapshot.error() };
    if (!snapshot.passesVersionCheck())
        return Rejected { Rejection::NotVersion1 };

    Loaded loaded {};
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const ForcePower& row = kForcePowers[i];
        const auto line = snapshot.line(row.line);
        const auto level = line ? LevelOf(*line) : std::nullopt;
        // The first bad row ends the check; i = 14 is reported as row 15.
        if (!level || *level > row.highest)
            return Rejected { Rejection::RowHoldsNoLevel, 0, i + 1 };
        loaded.levels[i] = *level;
    }
    // Row 15's line, which has just been read.
    loaded.message = *snapshot.fetched(kMessageLine);
    return loaded;
}

LoadOutcome LoadLevels(const std::filesystem::path& file, const ReadStop* stop)
{
    try {
        return CheckLevels(Snapshot(file, stop));
    } catch (const ReadCancelled&) {
        // Without this handler the catch-all below would turn a stop into an Unreadable rejection.
        throw;
    } catch (...) {
        return Rejected { Rejection::Unreadable, CurrentErrorNumber() };
    }
}

} // namespace CharFile
