// What `cmake --install` and `cpack -G DEB` make of the build, as a desktop,
// apt and a reader of the man pages see it: the desktop entry and the
// metainfo pass the freedesktop and AppStream validators, the icon comes in
// the usual sizes, each man page tells every subcommand and option its
// program's --help lists, and the package holds it all with the Qt runtime
// as its dependencies.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Outcome of one child process: code stays -1 when the program did not start or did not exit
// normally.
struct Ran {
    int code = -1;
    QString out; // standard output and error together
};

// Waits up to three minutes for the program; standard error is merged into out so a failed check
// can print everything the tool said.
Ran Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Ran r;
    if (!p.waitForStarted()) {
        r.out = program + QStringLiteral(" did not start: ") + p.errorString();
        return r;
    }
    p.waitForFinished(180000);
    // A crash maps to -1, so checks against 0 fail instead of reading a meaningless exit code.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

// The text of a man page with the roff escapes a reader never sees taken out.
QString ManText(const QString& gzPath) {
    // Since the channels are merged, a gzip error message becomes the text and later contains
    // checks fail on it.
    const Ran r = Run(QStringLiteral("gzip"), {QStringLiteral("-dc"), gzPath});
    QString t = r.out;
    // Roff writes hyphens in options as "\-", so without this "--trace" would read "\-\-trace" and
    // never match help output.
    t.replace(QLatin1String("\\-"), QLatin1String("-"));
    // Drops font switches, e.g. "\fB--fault\fR" becomes "--fault".
    t.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
    return t;
}

// The lines of each ".SS" section of a man page, by its first word; the
// common options under "" .
QMap<QString, QString> ManSections(const QString& man) {
    QMap<QString, QString> sections;
    QString current;
    bool inSubsection = false;
    // A ".SH" line ends the current section; only ".SH COMMON OPTIONS" keeps collecting, under the
    // empty key because current is cleared. Lines before any heading are never kept.
    for (const QString& line : man.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH "))) {
            inSubsection = line == QLatin1String(".SH COMMON OPTIONS");
            current.clear();
            continue;
        }
        if (line.startsWith(QLatin1String(".SS "))) {
            // Skips ".SS " and keeps the first word, e.g. ".SS monitor [options]" gives the key
            // "monitor".
            current = line.mid(4).section(QLatin1Char(' '), 0, 0);
            inSubsection = true;
            continue;
        }
        if (inSubsection)
            sections[current] += line + QLatin1Char('\n');
    }
    return sections;
}

// The long options a help text lists under "Options:".
QStringList HelpOptions(const QString& help) {
    QStringList options;
    // Help text without "Options:" gives an empty list.
    const int from = help.indexOf(QLatin1String("Options:"));
    if (from < 0)
        return options;
    // Matches an indented line whose first flag is long or a short flag plus comma, e.g. "  -p,
    // --port N" captures "--port".
    const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?(--[\\w-]+)"));
    for (const QString& line : help.mid(from).split(QLatin1Char('\n'))) {
        const auto m = option.match(line);
        if (m.hasMatch())
            options << m.captured(1);
    }
    return options;
}

} // namespace

// initTestCase installs once into prefix_, and every other test reads that tree through at(), so
// it must succeed first; debianPackage builds its own package from the build directory.
class TestInstall : public QObject {
    Q_OBJECT

    QString build_ = qEnvironmentVariable("ZUCOMM_BUILD_DIR");
    // Removed with the test object, so the installed tree lasts exactly as long as the run.
    QTemporaryDir prefix_;
    QString at(const QString& path) const { return prefix_.filePath(path); }

  private slots:
    void initTestCase() {
        QVERIFY2(!build_.isEmpty(), "ZUCOMM_BUILD_DIR is not set");
        QVERIFY(prefix_.isValid());
        const Ran r = Run(QStringLiteral("cmake"), {QStringLiteral("--install"), build_,
                                                    QStringLiteral("--prefix"), prefix_.path()});
        QVERIFY2(r.code == 0, qPrintable(r.out));
    }

    void desktopEntryIsValid() {
        const QString entry = at("share/applications/org.zucomm.zucomm.desktop");
        const Ran r = Run(QStringLiteral("desktop-file-validate"), {entry});
        // The validator can exit 0 while printing hints, so output must be empty too; if it never
        // started, only its start error is shown.
        QVERIFY2(r.code == 0 && r.out.trimmed().isEmpty(),
                 qPrintable(r.code < 0 ? r.out : entry + ": " + r.out));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QMap<QString, QString> keys;
        // Splits at the first '=', keeping any later '=' in the value; the group header and blank
        // lines land under keys of their own.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            keys[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
        // Exec is resolved under bin, so it must name just the installed program, with no
        // arguments.
        QVERIFY(QFileInfo(at("bin/" + keys["Exec"])).isExecutable());
        QCOMPARE(keys["Icon"], QStringLiteral("zucomm"));
        QCOMPARE(keys["Categories"], QStringLiteral("Utility;Engineering;"));
    }

    void metainfoIsValid() {
        // Validates offline, with pedantic checks enabled; only the exit code decides.
        const Ran r = Run(QStringLiteral("appstreamcli"),
                          {QStringLiteral("validate"), QStringLiteral("--no-net"),
                           QStringLiteral("--pedantic"),
                           at("share/metainfo/org.zucomm.zucomm.metainfo.xml")});
        QVERIFY2(r.code == 0, qPrintable(r.out));
    }

    void iconInTheUsualSizes_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }
    void iconInTheUsualSizes() {
        QFETCH(int, size);
        const QImage icon(
            at(QStringLiteral("share/icons/hicolor/%1x%1/apps/zucomm.png").arg(size)));
        // A missing or unreadable file gives a null image, which fails this size comparison.
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
    }

    void scalableIcon() {
        QFile svg(at("share/icons/hicolor/scalable/apps/zucomm.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QStringLiteral("svg"));
        QCOMPARE(xml.attributes().value("viewBox"), QStringLiteral("0 0 256 256"));
        int shapes = 0;
        // skipCurrentElement jumps past each child's subtree, so only direct children of the root
        // count; a group holding many paths counts as one.
        while (xml.readNextStartElement()) {
            ++shapes;
            xml.skipCurrentElement();
        }
        // Checked before the count, because malformed XML ends the loop early.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(shapes > 10);
    }

    void zucommManPageTellsWhatHelpLists() {
        const QMap<QString, QString> sections =
            ManSections(ManText(at("share/man/man1/zucomm.1.gz")));
        const QString zucomm = at("bin/zucomm");
        const Ran top = Run(zucomm, {QStringLiteral("--help")});
        QCOMPARE(top.code, 0);
        // "  monitor  poll up to ..." under "Subcommands:"
        const QString listed =
            top.out.section(QLatin1String("Subcommands:"), 1).section(QLatin1String("\n\n"), 0, 0);
        QStringList subcommands;
        for (const QString& line : listed.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("  ")) && line.at(2) != QLatin1Char(' '))
                subcommands << line.trimmed().section(QLatin1Char(' '), 0, 0);
        // An exact count makes a parsing slip that drops or adds entries fail here rather than
        // pass silently.
        QCOMPARE(subcommands.size(), 11);
        for (const QString& sub : subcommands) {
            QVERIFY2(sections.contains(sub), qPrintable("no section for " + sub));
            const Ran help = Run(zucomm, {sub, QStringLiteral("--help")});
            QCOMPARE(help.code, 0);
            for (const QString& option : HelpOptions(help.out))
                QVERIFY2(sections[sub].contains(option) || sections[QString()].contains(option),
                         qPrintable(sub + " " + option + " is not in zucomm.1"));
        }
        QVERIFY(sections[QString()].contains("--trace"));
    }

    void zusimManPageTellsWhatHelpLists() {
        const QString man = ManText(at("share/man/man1/zusim.1.gz"));
        const Ran help = Run(at("bin/zusim"), {QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        const QStringList options = HelpOptions(help.out);
        QVERIFY(options.contains("--fault"));
        for (const QString& option : options)
            QVERIFY2(man.contains(option), qPrintable(option + " is not in zusim.1"));
        // and every fault the help names
        const QRegularExpression fault(QStringLiteral("^  ([a-z-]+)\\s{2,}\\w"),
                                       QRegularExpression::MultilineOption);
        // The fault list is the help text between "Faults" and the following "Options:".
        const QString faults =
            help.out.section(QLatin1String("Faults"), 1).section(QLatin1String("Options:"), 0, 0);
        int named = 0;
        // Each match is a line indented two spaces, a lowercase-and-hyphen name, two or more
        // spaces, then description; the page must set it as ".B name", and named counts the
        // matches.
        for (auto it = fault.globalMatch(faults); it.hasNext(); ++named)
            QVERIFY(man.contains(".B " + it.next().captured(1)));
        QCOMPARE(named, 8);
    }

    void debianPackage() {
        QTemporaryDir out;
        const Ran made =
            Run(QStringLiteral("cpack"),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 build_ + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
        QVERIFY2(made.code == 0, qPrintable(made.out));
        const QStringList debs = QDir(out.path()).entryList({QStringLiteral("zucomm_*.deb")});
        // Exactly one package must be produced, so a stray or missing deb fails here.
        QCOMPARE(debs.size(), 1);
        const QString deb = out.filePath(debs.first());

        const Ran fields =
            Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Package"),
                                             QStringLiteral("Version"), QStringLiteral("Depends")});
        QCOMPARE(fields.code, 0);
        QVERIFY(fields.out.contains("Package: zucomm\n"));
        // ZUCOMM_VERSION must be a string literal macro, because it is joined to the adjacent
        // literals at compile time.
        QVERIFY(fields.out.contains("Version: " ZUCOMM_VERSION "\n"));
        // Depends is requested last, so everything after its label is the dependency list.
        const QString depends = fields.out.section(QLatin1String("Depends:"), 1);
        for (const char* lib : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6",
                                "libc6", "libstdc++6"}) {
            // A name must be bounded by start or space and by space, comma or end: "libc6 (>=
            // 2.34)" matches, "libc6-dev" does not; escaping keeps the "+" in libstdc++6 literal.
            const QRegularExpression named(
                QStringLiteral("(^|\\s)%1(\\s|,|$)")
                    .arg(QRegularExpression::escape(QLatin1String(lib))));
            QVERIFY2(depends.contains(named),
                     qPrintable(QStringLiteral("%1 is not in %2").arg(lib, depends)));
        }

        const Ran contents = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        QCOMPARE(contents.code, 0);
        QStringList files;
        for (const QString& line : contents.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1Char('d')))
                files << line.section(QLatin1String(" ./"), 1);
        QStringList expected{"usr/bin/zucomm",
                             "usr/bin/zusim",
                             "usr/share/applications/org.zucomm.zucomm.desktop",
                             "usr/share/metainfo/org.zucomm.zucomm.metainfo.xml",
                             "usr/share/icons/hicolor/scalable/apps/zucomm.svg",
                             "usr/share/man/man1/zucomm.1.gz",
                             "usr/share/man/man1/zusim.1.gz",
                             "usr/share/doc/zucomm/README.md"};
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            expected << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/zucomm.png").arg(size);
        // Sorting both lists makes the comparison order-free, while equality still fails on any
        // extra or missing file.
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
