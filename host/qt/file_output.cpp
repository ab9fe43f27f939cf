#include <QSaveFile>

#include "host/file_output.h"
#include "host/qt/encoding.h"

namespace host {

// QSaveFile writes a temporary file beside the target and renames it over the
// target only once every byte is on disk; on any failure it removes the
// temporary file, so the old file stays as it was.
bool WriteBytesToFile(const Text& fileName, std::span<const std::uint8_t> bytes) {
    const QString name = qt::fromGbk(fileName);
    if (name.isEmpty()) return false;
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (size > 0 && file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace host
