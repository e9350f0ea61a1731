#pragma once
// Files written whole or not at all: beside the old one and renamed over it,
// so a full disc, a kill or a power cut never leaves a truncated file where
// a good one stood.
#include <QByteArray>
#include <QString>

namespace zu {

// False, with the reason in *why when given, if the file could not be
// written; the old file, if any, is then left as it was.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* why = nullptr);

} // namespace zu
