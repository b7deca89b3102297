#include "charfile/save.h"

#include "charfile/compose.h"
#include "charfile/snapshot.h"
#include "runtime/error.h"
#include "runtime/line_reader.h"
#include "runtime/replace_file.h"
#include "runtime/system_error.h"

namespace CharFile {

void SaveString(const std::filesystem::path& filename, std::string_view textToSave)
{
    std::string data(textToSave);
    data += "\r\n";
    ReplaceFileContents(filename, data);
}

SaveOutcome Save(const std::filesystem::path& file, const Levels& levels, std::string_view lineEnd,
    const ReadStop* stop)
{
    try {
        const Snapshot now(file, stop);
        // An empty file has no version line: it is no character file.
        if (now.error() != 0 && now.error() != Err::InputPastEnd)
            return Refused { now.error(), now.longLine() };
        if (!now.passesVersionCheck())
            return Refused {};
        Saved saved { ComposeText(now, levels, lineEnd) };
        // The last moment a stop keeps the file as it was.
        if (stop && stop->requested())
            throw ReadCancelled();
        SaveString(file, saved.text);
        return saved;
    } catch (const ReadCancelled&) {
        throw;
    } catch (...) {
        return Failed { CurrentErrorNumber() };
    }
}

} // namespace CharFile
