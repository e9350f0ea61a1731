#include "core/file_write.h"

#include <QSaveFile>

namespace zu {

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* why) {
    QSaveFile f(path);
    const auto failed = [&] {
        if (why)
            *why = f.errorString();
        f.cancelWriting();
        return false;
    };
    if (!f.open(QIODevice::WriteOnly))
        return failed();
    // Qt reports a short write (disc full, file size limit) as success, so the
    // size that reached the disc is checked before the rename.
    if (f.write(bytes) != bytes.size() || !f.flush() || f.size() != bytes.size())
        return failed();
    return f.commit() || failed();
}

} // namespace zu
