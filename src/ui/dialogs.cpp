/*
 * Builds the shared file-dialog helpers and both Dialogs implementations. ChooseFileToWrite adds
 * an overwrite question on top of saveFileName; QtNameFilters turns "Text|*.EXT" pairs into Qt
 * name filters that match both letter cases; WithDefaultExtension adds a missing extension.
 * QtDialogs maps each call onto QMessageBox and QFileDialog, while ScriptedDialogs records each
 * prompt and pops its reply from a queue, counting a missing reply in unscripted_.
 */
#include "ui/dialogs.h"

#include "core/texts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace zu {

QString ChooseFileToWrite(Dialogs& dialogs, QWidget* parent, const QString& filter,
                          const QString& defaultExt) {
    const QString path = dialogs.saveFileName(parent, filter, defaultExt);
    // The short-circuit returns an empty (cancelled) path or a new file without asking; only an
    // existing file needs OK to be returned.
    if (path.isEmpty() || !QFileInfo::exists(path) ||
        dialogs.confirmOkCancel(parent,
                                QLatin1String(text::OverWriteFile) + QFileInfo(path).fileName()))
        return path;
    return {};
}

namespace {

QString otherCase(const QString& pattern) {
    const QString up = pattern.toUpper();
    // "*.PAR" gives "*.par", "*.txt" and "*.Txt" give "*.TXT"; a pattern with no letters, such as
    // "*", maps to itself and adds nothing.
    return up == pattern ? pattern.toLower() : up;
}

} // namespace

QStringList QtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // Steps through description and pattern pairs; a last description with no patterns after it is
    // skipped. Example: "Text files (*.txt)|*.TXT" becomes "Text files (*.TXT *.txt)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        // Qt reads the last "(...)" of a filter as its patterns; a description
        // that already shows one gets it replaced by the real patterns.
        text.remove(trailingPatterns);
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pat = p.trimmed();
            if (pat.isEmpty())
                continue;
            patterns << pat;
            if (otherCase(pat) != pat)
                patterns << otherCase(pat);
        }
        // Drops repeats when a pair already lists both cases of a pattern.
        patterns.removeDuplicates();
        result << QStringLiteral("%1 (%2)").arg(text.trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return result;
}

QString WithDefaultExtension(const QString& name, const QString& defaultExt) {
    // "log" becomes "log.txt" with "txt", while "log.csv" is kept; an empty name stays empty so a
    // cancel stays a cancel.
    if (name.isEmpty() || defaultExt.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + defaultExt;
}

// --- QtDialogs ---

QString QtDialogs::captionOr(const QString& caption) const {
    if (!caption.isEmpty())
        return caption;
    // An explicit caption wins, then the title given to the constructor, then the application
    // name.
    return title_.isEmpty() ? QApplication::applicationName() : title_;
}

void QtDialogs::message(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox::information(parent, captionOr(caption), text, QMessageBox::Ok);
}

bool QtDialogs::confirmOkCancel(QWidget* parent, const QString& text, const QString& caption) {
    // Cancel is the default button, so pressing Enter declines.
    return QMessageBox::question(parent, captionOr(caption), text,
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Ok;
}

bool QtDialogs::askYesNo(QWidget* parent, const QString& text, const QString& caption) {
    return QMessageBox::question(parent, captionOr(caption), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::openFileName(QWidget* parent, const QString& filter, const QString& defaultExt) {
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(QtNameFilters(filter));
    dlg.setDefaultSuffix(defaultExt);
    // A cancelled dialog or one with no selection gives an empty string, the Dialogs sign of
    // cancellation.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& filter, const QString& defaultExt) {
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(QtNameFilters(filter));
    // The windows ask "Over write file : " themselves.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    // The extension is added by WithDefaultExtension, the same rule ScriptedDialogs applies.
    return WithDefaultExtension(dlg.selectedFiles().first(), defaultExt);
}

int QtDialogs::runModal(QDialog& dialog) {
    return dialog.exec();
}

// --- ScriptedDialogs ---

QStringList ScriptedDialogs::messages() const {
    QStringList out;
    for (const Shown& s : shown_)
        if (s.kind == Kind::Message)
            out << s.text;
    return out;
}

void ScriptedDialogs::clear() {
    answers_.clear();
    fileNames_.clear();
    modals_.clear();
    shown_.clear();
    unscripted_ = 0;
}

void ScriptedDialogs::record(Kind kind, const QString& text, const QString& caption) {
    shown_.push_back({kind, text, caption});
    // whileShown runs after the entry is recorded, so it sees the prompt it is called for.
    if (whileShown)
        whileShown(shown_.back());
}

bool ScriptedDialogs::nextAnswer() {
    // With no queued answer the reply is false, meaning Cancel or No, and the prompt counts as
    // unscripted.
    if (answers_.empty()) {
        ++unscripted_;
        return false;
    }
    const bool a = answers_.front();
    answers_.pop_front();
    return a;
}

QString ScriptedDialogs::nextFileName() {
    if (fileNames_.empty()) {
        ++unscripted_;
        return {};
    }
    QString n = fileNames_.front();
    fileNames_.pop_front();
    return n;
}

void ScriptedDialogs::message(QWidget*, const QString& text, const QString& caption) {
    record(Kind::Message, text, caption);
}

bool ScriptedDialogs::confirmOkCancel(QWidget*, const QString& text, const QString& caption) {
    record(Kind::OkCancel, text, caption);
    return nextAnswer();
}

bool ScriptedDialogs::askYesNo(QWidget*, const QString& text, const QString& caption) {
    record(Kind::YesNo, text, caption);
    return nextAnswer();
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& filter, const QString& defaultExt) {
    record(Kind::OpenFile, filter, defaultExt);
    return nextFileName();
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& filter, const QString& defaultExt) {
    record(Kind::SaveFile, filter, defaultExt);
    // The same extension rule as QtDialogs, so tests see the name the program would get.
    return WithDefaultExtension(nextFileName(), defaultExt);
}

int ScriptedDialogs::runModal(QDialog& dialog) {
    record(Kind::Modal, dialog.objectName(), dialog.windowTitle());
    // Without a queued script the dialog is never shown and the call returns Rejected.
    if (modals_.empty()) {
        ++unscripted_;
        return QDialog::Rejected;
    }
    auto script = std::move(modals_.front());
    modals_.pop_front();
    // The result is preset to Rejected, so a script that ends without accepting returns Rejected;
    // the dialog is shown without a modal loop while the script runs, then hidden.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    script(dialog);
    dialog.hide();
    return dialog.result();
}

} // namespace zu
