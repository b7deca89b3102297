#include "charfile/save.h"

#include "charfile/compose.h"
#include "charfile/snapshot.h"
#include "runtime/error.h"
#include "runtime/line_reader.h"
#include "runtime/system_error.h"

namespace CharFile {

void SaveString(const std::filesystem::path& filename, std::string_view textToSave)
{
    std::string data(textToSave);
    data += "\r\n";
    // Lines 0 to 21, which a load takes, are the old ones or the new ones
    // whatever stops a rewrite in place.
    ReplaceFileContents(filename, data, kMessageLine + 1);
}

SaveOutcome Save(const std::filesystem::path& file, const Levels& levels, std::string_view lineEnd,
    const ReadStop* stop)
{
    try {
        const Snapshot now(file, stop);
        // What a load would not take, cut off by a writer or not, is not
        // written over.
        const LoadOutcome checked = CheckLevels(now);
        if (const auto* rejected = std::get_if<Rejected>(&checked))
            return Refused { *rejected };
        Saved saved { ComposeText(now, levels, lineEnd) };
        // The last moment a stop keeps the file as it was.
        if (stop)
            stop->commit();
        SaveString(file, saved.text);
        return saved;
    } catch (const ReadCancelled&) {
        throw;
    } catch (const NoWriterError& e) {
        return Failed { e.number(), FileLeft::AsItWas, true };
    } catch (const ReplaceError& e) {
        return Failed { e.number(), e.left() };
    } catch (...) {
        return Failed { CurrentErrorNumber() };
    }
}

} // namespace CharFile
