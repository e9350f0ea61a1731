#pragma once
// A subcommand run in-process, its standard output and error kept as text.
#include "cli/cli.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

namespace zu::test {

struct CliRun {
    int code = -1;
    QString out, err;
};

inline CliRun Zucomm(const QStringList& args) {
    CliRun r;
    QTextStream out(&r.out), err(&r.err);
    QStringList all{QStringLiteral("zucomm")};
    all += args;
    r.code = cli::run(all, out, err);
    out.flush();
    err.flush();
    return r;
}

// A file of these bytes in dir, for a command to read.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace zu::test
